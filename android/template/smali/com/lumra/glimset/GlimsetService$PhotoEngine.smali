# One running wallpaper: the photos of assets/images.xml.
#
# - images.xml: root "wallpaper", one "imageInfo" element per photo holding
#   the asset's file name; empty entries are left out, and a list that cannot
#   be read gives the photos read up to the fault.
# - Each photo covers the screen, cropped around its focus (attributes
#   focusX and focusY of its entry, fractions of its width and height; the
#   centre without them) as far as the photo allows, and, when panning is
#   on, pans horizontally with the home screen's pages when it is wider than
#   the screen: the middle page shows the focus, the first and last pages
#   the photo's edges.
# - A photo whose entry says fit="fit" shows whole instead, centred and as
#   large as the screen allows, on every page; the bars beside it show a
#   blurred copy of the photo (bars="blur" or none) or the colour
#   bars="#rrggbb". The blurred copy is made on the decoder thread by
#   halving the decoded photo until it is at most 64 pixels a side, and is
#   drawn stretched to cover the screen: a few thousand pixels, never a
#   second photo-sized bitmap.
# - A photo whose entry says seconds="N" (1 to 86400) stays N seconds of
#   visible time instead of the interval, counted as the interval is. It
#   applies only while the photo changes on an interval: who chose on the
#   phone to change photos only on a double tap or when the screen is
#   turned on asked for no photo to change by itself.
# - An attribute the engine cannot read is its default: the centre, fill,
#   blurred bars, the interval.
# - Photos are decoded on a decoder thread of the engine's own (Decode), one
#   at a time, each no larger than the screen needs. Held at most: the photo
#   on screen and the next one (being decoded, or fading in while the photo
#   on screen fades out), each with its small blurred copy when it has one;
#   any other bitmap is recycled at once.
# - A photo that cannot be decoded is remembered and never tried again; with
#   only one usable photo the clock stops, with none the screen shows a plain
#   colour.
# - The settings (GlimsetSettings) choose when the photo changes (an interval
#   of visible time, each time the screen is turned on, or only on double
#   tap), the order (as listed, or shuffled with each decodable photo exactly
#   once per round), the cross-fade, the panning and how much the photo is
#   darkened (dim); a change applies at once. A double tap always asks for
#   the next photo: on the home screen's touches when they reach the engine,
#   else on the launcher's tap commands.
# - From API 27 on the engine reports the main colours of the photo on
#   screen (as darkened by the dim setting), so the system's theme can
#   follow it, and tells the system when they change.
# - A request for the next photo while a decode runs, or while a cross-fade
#   runs, is kept (wanted) and served when that is over: never two decodes
#   at once.
# - Nothing is drawn or scheduled while the wallpaper is invisible, and the
#   interval counts visible time only.
#
# The engine's callbacks, the handler, the gesture detector, the settings
# listener and the screen-on receiver all run on the main thread; only
# Decode.decode runs on the decoder thread.
.class public Lcom/lumra/glimset/GlimsetService$PhotoEngine;
.super Landroid/service/wallpaper/WallpaperService$Engine;
.implements Ljava/lang/Runnable;
.implements Landroid/content/SharedPreferences$OnSharedPreferenceChangeListener;

.field private service:Lcom/lumra/glimset/GlimsetService;
# the main thread's handler: the clock (this engine as a Runnable) and the
# decoded photos coming back
.field private handler:Landroid/os/Handler;
.field private thread:Landroid/os/HandlerThread;
.field private decoder:Landroid/os/Handler;
.field private taps:Landroid/view/GestureDetector;
.field private screenOn:Lcom/lumra/glimset/GlimsetService$ScreenOn;
.field private prefs:Landroid/content/SharedPreferences;
.field private paint:Landroid/graphics/Paint;
.field private target:Landroid/graphics/RectF;
.field private random:Ljava/util/Random;

# the asset names of the photos, in list order (Strings)
.field private names:Ljava/util/ArrayList;
# per name, the point of the photo the screen is centred on as far as the
# photo allows: float[2], fractions of its width and height
.field private focus:Ljava/util/ArrayList;
# per name, how it meets the screen: int[3] of fit (1: whole, with bars;
# 0: it covers the screen), the bars (0: a blurred copy, else their ARGB
# colour) and its own time in ms (0: the interval)
.field private framing:Ljava/util/ArrayList;
# positions in names, in the order they are shown; shuffled anew each round
.field private order:[I
# per position in names: the photo could not be decoded
.field private failed:[Z
.field private failures:I
# position in order of the photo tried last; -1 before the first
.field private cursor:I
# position in names of the photo on screen; -1 for none
.field private shown:I
.field private current:Landroid/graphics/Bitmap;
# the photo fading out; null when no cross-fade runs
.field private previous:Landroid/graphics/Bitmap;
# the blurred copies of current and previous for the bars beside a fitted
# photo; null when the photo has none
.field private currentBlur:Landroid/graphics/Bitmap;
.field private previousBlur:Landroid/graphics/Bitmap;
# where the blurred copy is drawn: stretched to cover the screen
.field private cover:Landroid/graphics/RectF;
# one part of the bars beside a fitted photo
.field private part:Landroid/graphics/RectF;
# position in names of the photo fading out
.field private previousShown:I
# the main colours of the photo on screen (API 27 on: WallpaperColors), or null
.field private colors:Ljava/lang/Object;
# the screen size that current was decoded for
.field private decodedWidth:I
.field private decodedHeight:I
# visible time (ms) of the photo on screen before the visible stretch that
# began at uptime since
.field private seen:J
.field private since:J
.field private fadeStart:J
# settings: ms between photos (0 only on double tap, -1 each time the screen
# is turned on), shuffled order, cross-fade, panning
.field private interval:J
.field private shuffle:Z
.field private fade:Z
.field private pan:Z
# how much the photo is darkened, in percent (0, 20, 40 or 60)
.field private dim:I
.field private visible:Z
.field private destroyed:Z
# a decode runs
.field private busy:Z
# the next photo was asked for and not yet decoded
.field private wanted:Z
# surface size in pixels
.field private width:I
.field private height:I
# horizontal position of the home screen, 0 (first page) to 1 (last)
.field private offset:F
# the launcher's tap commands: when (uptime, 0 for none) and where the tap
# before came that may start a double tap; when the last touch event came
.field private tapTime:J
.field private tapX:I
.field private tapY:I
.field private touchTime:J
# a double tap by commands: the most time between the two taps, and the
# square of the most distance
.field private tapWindow:J
.field private tapSlopSquare:I


# Inner class: the constructor takes the service.
.method public constructor <init>(Lcom/lumra/glimset/GlimsetService;)V
    .locals 2
    invoke-direct {p0, p1}, Landroid/service/wallpaper/WallpaperService$Engine;-><init>(Landroid/service/wallpaper/WallpaperService;)V
    iput-object p1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    const/high16 v0, 0x3f000000    # 0.5f: centred until the launcher says otherwise
    iput v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->offset:F
    const/4 v0, -0x1
    iput v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cursor:I
    iput v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    new-instance v0, Ljava/util/ArrayList;
    invoke-direct {v0}, Ljava/util/ArrayList;-><init>()V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->names:Ljava/util/ArrayList;
    const/4 v0, 0x0
    new-array v1, v0, [I
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->order:[I
    new-array v1, v0, [Z
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->failed:[Z
    # the settings are read in onCreate (applySettings), before anything uses them
    return-void
.end method


.method public onCreate(Landroid/view/SurfaceHolder;)V
    .locals 5
    invoke-super {p0, p1}, Landroid/service/wallpaper/WallpaperService$Engine;->onCreate(Landroid/view/SurfaceHolder;)V

    const/4 v0, 0x1
    invoke-virtual {p0, v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->setTouchEventsEnabled(Z)V

    new-instance v0, Landroid/os/Handler;
    invoke-static {}, Landroid/os/Looper;->getMainLooper()Landroid/os/Looper;
    move-result-object v1
    invoke-direct {v0, v1}, Landroid/os/Handler;-><init>(Landroid/os/Looper;)V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;

    new-instance v0, Landroid/os/HandlerThread;
    const-string v1, "glimset decoder"
    const/16 v2, 0xa    # THREAD_PRIORITY_BACKGROUND
    invoke-direct {v0, v1, v2}, Landroid/os/HandlerThread;-><init>(Ljava/lang/String;I)V
    invoke-virtual {v0}, Landroid/os/HandlerThread;->start()V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->thread:Landroid/os/HandlerThread;
    invoke-virtual {v0}, Landroid/os/HandlerThread;->getLooper()Landroid/os/Looper;
    move-result-object v1
    new-instance v0, Landroid/os/Handler;
    invoke-direct {v0, v1}, Landroid/os/Handler;-><init>(Landroid/os/Looper;)V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decoder:Landroid/os/Handler;

    # FILTER_BITMAP_FLAG | DITHER_FLAG: smooth scaling
    new-instance v0, Landroid/graphics/Paint;
    const/4 v1, 0x6
    invoke-direct {v0, v1}, Landroid/graphics/Paint;-><init>(I)V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->paint:Landroid/graphics/Paint;

    new-instance v0, Landroid/graphics/RectF;
    invoke-direct {v0}, Landroid/graphics/RectF;-><init>()V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->target:Landroid/graphics/RectF;
    new-instance v0, Landroid/graphics/RectF;
    invoke-direct {v0}, Landroid/graphics/RectF;-><init>()V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cover:Landroid/graphics/RectF;
    new-instance v0, Landroid/graphics/RectF;
    invoke-direct {v0}, Landroid/graphics/RectF;-><init>()V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->part:Landroid/graphics/RectF;

    new-instance v0, Ljava/util/Random;
    invoke-direct {v0}, Ljava/util/Random;-><init>()V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->random:Ljava/util/Random;

    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->readList()Ljava/util/ArrayList;
    move-result-object v0
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->names:Ljava/util/ArrayList;
    invoke-virtual {v0}, Ljava/util/ArrayList;->size()I
    move-result v0
    new-array v1, v0, [I
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->order:[I
    new-array v1, v0, [Z
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->failed:[Z

    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetSettings;->preferences(Landroid/content/Context;)Landroid/content/SharedPreferences;
    move-result-object v0
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->prefs:Landroid/content/SharedPreferences;
    const/4 v1, 0x1
    invoke-direct {p0, v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->applySettings(Z)V
    invoke-interface {v0, p0}, Landroid/content/SharedPreferences;->registerOnSharedPreferenceChangeListener(Landroid/content/SharedPreferences$OnSharedPreferenceChangeListener;)V

    new-instance v0, Landroid/view/GestureDetector;
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    new-instance v2, Lcom/lumra/glimset/GlimsetService$DoubleTap;
    invoke-direct {v2, p0}, Lcom/lumra/glimset/GlimsetService$DoubleTap;-><init>(Lcom/lumra/glimset/GlimsetService$PhotoEngine;)V
    invoke-direct {v0, v1, v2}, Landroid/view/GestureDetector;-><init>(Landroid/content/Context;Landroid/view/GestureDetector$OnGestureListener;)V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->taps:Landroid/view/GestureDetector;

    new-instance v0, Lcom/lumra/glimset/GlimsetService$ScreenOn;
    invoke-direct {v0, p0}, Lcom/lumra/glimset/GlimsetService$ScreenOn;-><init>(Lcom/lumra/glimset/GlimsetService$PhotoEngine;)V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->screenOn:Lcom/lumra/glimset/GlimsetService$ScreenOn;
    new-instance v2, Landroid/content/IntentFilter;
    const-string v3, "android.intent.action.SCREEN_ON"
    invoke-direct {v2, v3}, Landroid/content/IntentFilter;-><init>(Ljava/lang/String;)V
    # From API 33 on a receiver says whether other apps may reach it: this
    # one only hears the system.
    sget v3, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v4, 0x21    # 33
    if-lt v3, v4, :plain_receiver
    invoke-static {v1, v0, v2}, Lcom/lumra/glimset/NewerApi;->registerNotExported(Landroid/content/Context;Landroid/content/BroadcastReceiver;Landroid/content/IntentFilter;)V
    goto :registered
    :plain_receiver
    invoke-virtual {v1, v0, v2}, Lcom/lumra/glimset/GlimsetService;->registerReceiver(Landroid/content/BroadcastReceiver;Landroid/content/IntentFilter;)Landroid/content/Intent;
    :registered

    # The launcher's tap commands make a double tap as its touches would:
    # the second tap within the double-tap time of the first (plus the press
    # of the second, as a command comes when the finger lifts) and near it.
    invoke-static {}, Landroid/view/ViewConfiguration;->getDoubleTapTimeout()I
    move-result v3
    invoke-static {}, Landroid/view/ViewConfiguration;->getTapTimeout()I
    move-result v4
    add-int/2addr v3, v4
    int-to-long v3, v3
    iput-wide v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapWindow:J
    invoke-static {v1}, Landroid/view/ViewConfiguration;->get(Landroid/content/Context;)Landroid/view/ViewConfiguration;
    move-result-object v3
    invoke-virtual {v3}, Landroid/view/ViewConfiguration;->getScaledDoubleTapSlop()I
    move-result v3
    mul-int/2addr v3, v3
    iput v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapSlopSquare:I
    return-void
.end method


# Everything stops and every bitmap is recycled; a decode still running is
# recycled when it comes back (deliver).
.method public onDestroy()V
    .locals 3
    invoke-super {p0}, Landroid/service/wallpaper/WallpaperService$Engine;->onDestroy()V
    const/4 v0, 0x1
    iput-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->destroyed:Z
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;
    if-eqz v0, :no_handler
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    :no_handler
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->prefs:Landroid/content/SharedPreferences;
    if-eqz v0, :no_prefs
    invoke-interface {v0, p0}, Landroid/content/SharedPreferences;->unregisterOnSharedPreferenceChangeListener(Landroid/content/SharedPreferences$OnSharedPreferenceChangeListener;)V
    :no_prefs
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->screenOn:Lcom/lumra/glimset/GlimsetService$ScreenOn;
    if-eqz v0, :no_receiver
    const/4 v1, 0x0
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->screenOn:Lcom/lumra/glimset/GlimsetService$ScreenOn;
    :try_start
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    invoke-virtual {v1, v0}, Lcom/lumra/glimset/GlimsetService;->unregisterReceiver(Landroid/content/BroadcastReceiver;)V
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :no_receiver
    :no_receiver
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->thread:Landroid/os/HandlerThread;
    if-eqz v0, :no_thread
    invoke-virtual {v0}, Landroid/os/HandlerThread;->quit()Z
    :no_thread
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dropPrevious()V
    const/4 v1, 0x0
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->currentBlur:Landroid/graphics/Bitmap;
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->currentBlur:Landroid/graphics/Bitmap;
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    return-void
.end method


# The interval's visible time stops while hidden, and goes on when shown
# again. A cross-fade that nobody sees ends at once.
.method public onVisibilityChanged(Z)V
    .locals 5
    iget-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    if-ne p1, v0, :changed
    return-void
    :changed
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v1
    if-eqz p1, :hiding
    iput-wide v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->since:J
    goto :set
    :hiding
    iget-wide v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->since:J
    sub-long/2addr v1, v3
    iget-wide v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->seen:J
    add-long/2addr v3, v1
    iput-wide v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->seen:J
    :set
    iput-boolean p1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    if-nez p1, :restart
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dropPrevious()V
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->kick()V
    :restart
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->restart()V
    return-void
.end method


# Removes the pending tick of the clock and, when visible, runs it at once.
.method private restart()V
    .locals 2
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;
    if-eqz v0, :done
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    if-eqz v1, :done
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->destroyed:Z
    if-nez v1, :done
    invoke-virtual {v0, p0}, Landroid/os/Handler;->post(Ljava/lang/Runnable;)Z
    :done
    return-void
.end method


# A new size: the photo on screen is decoded again for it (kick); meanwhile
# the old bitmap is drawn scaled.
.method public onSurfaceChanged(Landroid/view/SurfaceHolder;III)V
    .locals 0
    invoke-super {p0, p1, p2, p3, p4}, Landroid/service/wallpaper/WallpaperService$Engine;->onSurfaceChanged(Landroid/view/SurfaceHolder;III)V
    iput p3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->width:I
    iput p4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->height:I
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->kick()V
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->draw()V
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->restart()V
    return-void
.end method


.method public onSurfaceRedrawNeeded(Landroid/view/SurfaceHolder;)V
    .locals 0
    invoke-super {p0, p1}, Landroid/service/wallpaper/WallpaperService$Engine;->onSurfaceRedrawNeeded(Landroid/view/SurfaceHolder;)V
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->draw()V
    return-void
.end method


# No drawing without a surface; a new surface restarts the clock
# (onSurfaceChanged). Visibility itself is only what the system reports.
.method public onSurfaceDestroyed(Landroid/view/SurfaceHolder;)V
    .locals 1
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;
    if-eqz v0, :done
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    :done
    invoke-super {p0, p1}, Landroid/service/wallpaper/WallpaperService$Engine;->onSurfaceDestroyed(Landroid/view/SurfaceHolder;)V
    return-void
.end method


# offset = xOffset clamped to 0..1 (NaN gives 0); redraw when it moved and
# the photo pans.
.method public onOffsetsChanged(FFFFII)V
    .locals 2
    const/4 v0, 0x0
    cmpl-float v1, p1, v0
    if-gez v1, :not_below
    move p1, v0
    :not_below
    const/high16 v0, 0x3f800000    # 1.0f
    cmpg-float v1, p1, v0
    if-lez v1, :not_above
    move p1, v0
    :not_above
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->offset:F
    cmpl-float v1, p1, v0
    if-eqz v1, :done
    iput p1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->offset:F
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    if-eqz v1, :done
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->pan:Z
    if-eqz v1, :done
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->draw()V
    :done
    return-void
.end method


# The home screen's touches, when they reach the engine: a double tap is
# the next photo. That touches come is remembered: the launcher's tap
# command for the same tap is then not counted again (tapCommand).
.method public onTouchEvent(Landroid/view/MotionEvent;)V
    .locals 2
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v0
    iput-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->touchTime:J
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->taps:Landroid/view/GestureDetector;
    if-eqz v0, :done
    invoke-virtual {v0, p1}, Landroid/view/GestureDetector;->onTouchEvent(Landroid/view/MotionEvent;)Z
    :done
    return-void
.end method


# A command from the launcher: many launchers pass a tap on the home screen
# as "android.wallpaper.tap" with its screen position, and no touches.
.method public onCommand(Ljava/lang/String;IIILandroid/os/Bundle;Z)Landroid/os/Bundle;
    .locals 1
    const-string v0, "android.wallpaper.tap"
    invoke-virtual {v0, p1}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :done
    invoke-direct {p0, p2, p3}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapCommand(II)V
    :done
    const/4 v0, 0x0
    return-object v0
.end method


# One tap by command at x, y. Ignored while touches reach the engine (a
# touch event within the last second: the gesture detector saw this tap).
# A second tap within tapWindow of the first and within the double-tap
# slop of it is a double tap: the next photo; a third tap starts anew.
#   if (touchTime != 0 && now - touchTime <= 1000) { tapTime = 0; return; }
#   if (tapTime != 0 && now - tapTime <= tapWindow && dx*dx + dy*dy <= slop^2)
#       { tapTime = 0; showNextPhoto(); } else { tapTime = now; tapX = x; tapY = y; }
.method private tapCommand(II)V
    .locals 7
    # v0-v1 now, v2-v3 and v4-v5 scratch, v6 scratch
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v0
    iget-wide v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->touchTime:J
    const-wide/16 v4, 0x0
    cmp-long v6, v2, v4
    if-eqz v6, :no_touches
    sub-long v2, v0, v2
    const-wide/16 v4, 0x3e8    # 1000 ms
    cmp-long v6, v2, v4
    if-gtz v6, :no_touches
    const-wide/16 v2, 0x0
    iput-wide v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapTime:J
    return-void

    :no_touches
    iget-wide v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapTime:J
    const-wide/16 v4, 0x0
    cmp-long v6, v2, v4
    if-eqz v6, :first
    sub-long v2, v0, v2
    iget-wide v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapWindow:J
    cmp-long v6, v2, v4
    if-gtz v6, :first
    iget v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapX:I
    sub-int v2, p1, v2
    mul-int/2addr v2, v2
    iget v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapY:I
    sub-int v3, p2, v3
    mul-int/2addr v3, v3
    add-int/2addr v2, v3
    iget v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapSlopSquare:I
    if-le v2, v3, :double
    :first
    iput-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapTime:J
    iput p1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapX:I
    iput p2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapY:I
    return-void
    :double
    const-wide/16 v2, 0x0
    iput-wide v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->tapTime:J
    invoke-virtual {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->showNextPhoto()V
    return-void
.end method


# Double tap: the next photo, as soon as it is decoded.
.method public showNextPhoto()V
    .locals 1
    const/4 v0, 0x1
    iput-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->wanted:Z
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->kick()V
    return-void
.end method


# From the screen-on receiver: the next photo, when that is the setting.
.method public screenTurnedOn()V
    .locals 4
    iget-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->interval:J
    const-wide/16 v2, -0x1
    cmp-long v0, v0, v2
    if-nez v0, :done
    invoke-virtual {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->showNextPhoto()V
    :done
    return-void
.end method


# A setting changed: it applies at once. A new dim changes the colours the
# system is told.
.method public onSharedPreferenceChanged(Landroid/content/SharedPreferences;Ljava/lang/String;)V
    .locals 2
    iget-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->destroyed:Z
    if-nez v0, :done
    iget v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dim:I
    const/4 v0, 0x0
    invoke-direct {p0, v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->applySettings(Z)V
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dim:I
    if-eq v0, v1, :same_dim
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->colorsChanged()V
    :same_dim
    iget-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fade:Z
    if-nez v0, :fades
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dropPrevious()V
    :fades
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->kick()V
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->restart()V
    :done
    return-void
.end method


# Reads the settings; the order is laid out again when it is the first time
# or the order setting changed.
.method private applySettings(Z)V
    .locals 4
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->prefs:Landroid/content/SharedPreferences;
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetSettings;->interval(Landroid/content/SharedPreferences;)J
    move-result-wide v1
    iput-wide v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->interval:J
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetSettings;->fades(Landroid/content/SharedPreferences;)Z
    move-result v1
    iput-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fade:Z
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetSettings;->pans(Landroid/content/SharedPreferences;)Z
    move-result v1
    iput-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->pan:Z
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetSettings;->dim(Landroid/content/SharedPreferences;)I
    move-result v1
    iput v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dim:I
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetSettings;->shuffled(Landroid/content/SharedPreferences;)Z
    move-result v1
    if-nez p1, :arrange
    iget-boolean v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shuffle:Z
    if-ne v1, v2, :arrange
    return-void
    :arrange
    iput-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shuffle:Z
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->arrange()V
    return-void
.end method


# Lays out the order: as listed, going on after the photo on screen; or
# shuffled, a round that starts with the photo on screen.
.method private arrange()V
    .locals 5
    # v0 order, v1 n, v2 i, v3 shown, v4 scratch
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->order:[I
    array-length v1, v0
    const/4 v2, 0x0
    :fill
    if-ge v2, v1, :filled
    aput v2, v0, v2
    add-int/lit8 v2, v2, 0x1
    goto :fill
    :filled
    iget v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    iput v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cursor:I
    iget-boolean v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shuffle:Z
    if-eqz v4, :done
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shuffleOrder()V
    const/4 v4, -0x1
    iput v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cursor:I
    if-ltz v3, :done
    const/4 v2, 0x0
    :find
    if-ge v2, v1, :done
    aget v4, v0, v2
    if-eq v4, v3, :found
    add-int/lit8 v2, v2, 0x1
    goto :find
    :found
    const/4 v1, 0x0
    aget v4, v0, v1
    aput v4, v0, v2
    aput v3, v0, v1
    iput v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cursor:I
    :done
    return-void
.end method


# Fisher-Yates over the whole order.
.method private shuffleOrder()V
    .locals 6
    # v0 order, v1 i, v2 random, v3 j, v4 order[j], v5 order[i]
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->order:[I
    array-length v1, v0
    add-int/lit8 v1, v1, -0x1
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->random:Ljava/util/Random;
    :loop
    if-gtz v1, :swap
    return-void
    :swap
    add-int/lit8 v3, v1, 0x1
    invoke-virtual {v2, v3}, Ljava/util/Random;->nextInt(I)I
    move-result v3
    aget v4, v0, v3
    aget v5, v0, v1
    aput v4, v0, v1
    aput v5, v0, v3
    add-int/lit8 v1, v1, -0x1
    goto :loop
.end method


# The position in names of the next photo to try: the next one in order that
# has not failed; a shuffled order begins a new round (shuffled anew) after
# its last photo. The photo on screen is never next. As listed, meeting it
# means that every other photo failed. Shuffled, it is met at the start of a
# round (it ended the round before), perhaps after photos that failed: it
# then changes places with the round's next photo that has not failed, so
# that it still comes once in this round, only later. -1 when there is none.
.method private nextCandidate()I
    .locals 8
    # v0 order, v1 n, v2 steps left, v3 cursor, v4 position, v5 scratch,
    # v6 later slot, v7 its position
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->order:[I
    array-length v1, v0
    mul-int/lit8 v2, v1, 0x2
    iget v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cursor:I
    :loop
    if-lez v2, :none
    add-int/lit8 v2, v2, -0x1
    add-int/lit8 v3, v3, 0x1
    if-lt v3, v1, :at
    const/4 v3, 0x0
    iget-boolean v5, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shuffle:Z
    if-eqz v5, :at
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shuffleOrder()V
    :at
    iput v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cursor:I
    aget v4, v0, v3
    iget-object v5, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->failed:[Z
    aget-boolean v5, v5, v4
    if-nez v5, :loop
    iget v5, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    if-eq v4, v5, :on_screen
    return v4

    :on_screen
    iget-boolean v5, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shuffle:Z
    if-eqz v5, :loop
    add-int/lit8 v6, v3, 0x1
    :later
    if-ge v6, v1, :loop
    aget v7, v0, v6
    iget-object v5, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->failed:[Z
    aget-boolean v5, v5, v7
    if-eqz v5, :swap
    add-int/lit8 v6, v6, 0x1
    goto :later
    :swap
    aput v7, v0, v3
    aput v4, v0, v6
    return v7

    :none
    const/4 v4, -0x1
    return v4
.end method


# Starts the decode that is due, when none runs, no cross-fade runs and the
# screen size is known: the photo on screen again when it was decoded for
# another size, else the next photo when it is wanted or nothing is shown.
.method private kick()V
    .locals 3
    iget-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->destroyed:Z
    if-nez v0, :done
    iget-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->busy:Z
    if-nez v0, :done
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    if-nez v0, :done
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->width:I
    if-lez v0, :done
    iget v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->height:I
    if-lez v1, :done
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    if-eqz v2, :next
    iget v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decodedWidth:I
    if-ne v0, v2, :reload
    iget v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decodedHeight:I
    if-ne v1, v2, :reload
    iget-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->wanted:Z
    if-eqz v0, :done
    :next
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->wanted:Z
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->nextCandidate()I
    move-result v0
    if-ltz v0, :done
    const/4 v1, 0x0
    invoke-direct {p0, v0, v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->start(IZ)V
    :done
    return-void
    :reload
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    const/4 v1, 0x1
    invoke-direct {p0, v0, v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->start(IZ)V
    return-void
.end method


# Hands the photo at position index in names to the decoder thread, which
# decodes it as large as its framing needs and also makes its blurred copy
# when it is fitted with blurred bars.
.method private start(IZ)V
    .locals 11
    # v0 job, v1-v10 the arguments of its constructor
    new-instance v0, Lcom/lumra/glimset/GlimsetService$Decode;
    move-object v1, p0
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;
    iget-object v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    invoke-virtual {v3}, Lcom/lumra/glimset/GlimsetService;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v3
    iget-object v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->names:Ljava/util/ArrayList;
    invoke-virtual {v4, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v4
    check-cast v4, Ljava/lang/String;
    move v5, p1
    iget v6, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->width:I
    iget v7, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->height:I
    move v8, p2
    iget-object v9, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->framing:Ljava/util/ArrayList;
    invoke-virtual {v9, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v9
    check-cast v9, [I
    invoke-static {v9}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->blurredBars([I)Z
    move-result v10
    invoke-static {v9}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->whole([I)Z
    move-result v9
    invoke-direct/range {v0 .. v10}, Lcom/lumra/glimset/GlimsetService$Decode;-><init>(Lcom/lumra/glimset/GlimsetService$PhotoEngine;Landroid/os/Handler;Landroid/content/res/AssetManager;Ljava/lang/String;IIIZZZ)V
    const/4 v1, 0x1
    iput-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->busy:Z
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decoder:Landroid/os/Handler;
    invoke-virtual {v1, v0}, Landroid/os/Handler;->post(Ljava/lang/Runnable;)Z
    return-void
.end method


# Whether a photo of this framing is fitted whole into the screen.
.method static whole([I)Z
    .locals 1
    const/4 v0, 0x0
    aget v0, p0, v0
    if-eqz v0, :no
    const/4 v0, 0x1
    return v0
    :no
    const/4 v0, 0x0
    return v0
.end method


# Whether a photo of this framing has bars of its blurred copy: fitted, and
# no colour for them.
.method static blurredBars([I)Z
    .locals 2
    const/4 v0, 0x0
    aget v0, p0, v0
    if-eqz v0, :no
    const/4 v0, 0x1
    aget v0, p0, v0
    if-nez v0, :no
    const/4 v0, 0x1
    return v0
    :no
    const/4 v0, 0x0
    return v0
.end method


# A decode came back (main thread). After teardown its bitmap is recycled.
# A new size's decode replaces the photo on screen (kept when it no longer
# decodes); a photo that does not decode is remembered and the request goes
# on to the next one; a decoded photo is shown, and its colours told.
.method deliver(Lcom/lumra/glimset/GlimsetService$Decode;)V
    .locals 7
    # v0 bitmap, v1 index, v2 v3 scratch, v4 width, v5 height, v6 its
    # blurred copy
    const/4 v2, 0x0
    iput-boolean v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->busy:Z
    iget-object v0, p1, Lcom/lumra/glimset/GlimsetService$Decode;->bitmap:Landroid/graphics/Bitmap;
    iget-object v6, p1, Lcom/lumra/glimset/GlimsetService$Decode;->blurred:Landroid/graphics/Bitmap;
    iget-boolean v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->destroyed:Z
    if-eqz v2, :alive
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    invoke-static {v6}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    return-void

    :alive
    iget v1, p1, Lcom/lumra/glimset/GlimsetService$Decode;->index:I
    iget v4, p1, Lcom/lumra/glimset/GlimsetService$Decode;->width:I
    iget v5, p1, Lcom/lumra/glimset/GlimsetService$Decode;->height:I
    iget-boolean v2, p1, Lcom/lumra/glimset/GlimsetService$Decode;->reload:Z
    if-eqz v2, :advance
    iput v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decodedWidth:I
    iput v5, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decodedHeight:I
    if-eqz v0, :after
    iget v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    if-ne v1, v2, :stale
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    invoke-static {v2}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->currentBlur:Landroid/graphics/Bitmap;
    iput-object v6, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->currentBlur:Landroid/graphics/Bitmap;
    invoke-static {v2}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    goto :after
    :stale
    invoke-virtual {v0}, Landroid/graphics/Bitmap;->recycle()V
    invoke-static {v6}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    goto :after

    :advance
    if-nez v0, :show
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->failed:[Z
    const/4 v3, 0x1
    aput-boolean v3, v2, v1
    iget v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->failures:I
    add-int/lit8 v2, v2, 0x1
    iput v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->failures:I
    iput-boolean v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->wanted:Z
    goto :after
    :show
    invoke-direct {p0, v0, v6, v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->show(Landroid/graphics/Bitmap;Landroid/graphics/Bitmap;I)V
    iput v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decodedWidth:I
    iput v5, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decodedHeight:I
    iget-object v2, p1, Lcom/lumra/glimset/GlimsetService$Decode;->colors:Ljava/lang/Object;
    iput-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->colors:Ljava/lang/Object;
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->colorsChanged()V

    :after
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->kick()V
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->restart()V
    return-void
.end method


# bitmap (position index in names) and its blurred copy (or null) go on
# screen: the photo there fades out when fading is on and someone sees it,
# else it is recycled now, each with its copy. The interval starts again.
.method private show(Landroid/graphics/Bitmap;Landroid/graphics/Bitmap;I)V
    .locals 5
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v0
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    if-eqz v2, :put
    iget-boolean v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fade:Z
    if-eqz v3, :drop
    iget-boolean v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    if-eqz v3, :drop
    iput-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    iget-object v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->currentBlur:Landroid/graphics/Bitmap;
    iput-object v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previousBlur:Landroid/graphics/Bitmap;
    iget v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    iput v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previousShown:I
    iput-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fadeStart:J
    goto :put
    :drop
    invoke-virtual {v2}, Landroid/graphics/Bitmap;->recycle()V
    iget-object v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->currentBlur:Landroid/graphics/Bitmap;
    invoke-static {v3}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    :put
    iput-object p1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    iput-object p2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->currentBlur:Landroid/graphics/Bitmap;
    iput p3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    const-wide/16 v2, 0x0
    iput-wide v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->seen:J
    iput-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->since:J
    return-void
.end method


# How long the photo on screen stays, in ms of visible time, when photos
# change on an interval of this many ms: its own time, else the interval.
.method private photoTime(J)J
    .locals 3
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    if-ltz v0, :interval
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->framing:Ljava/util/ArrayList;
    invoke-virtual {v1, v0}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v1
    check-cast v1, [I
    const/4 v2, 0x2
    aget v0, v1, v2
    if-gtz v0, :own
    :interval
    return-wide p1
    :own
    int-to-long v1, v0
    return-wide v1
.end method


# Asked by the system (API 27 on): the colours of the photo on screen as the
# dim setting darkens it; null while no photo is shown.
.method public onComputeColors()Landroid/app/WallpaperColors;
    .locals 2
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x1b    # 27
    if-ge v0, v1, :colours
    const/4 v0, 0x0
    return-object v0
    :colours
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->colors:Ljava/lang/Object;
    iget v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dim:I
    invoke-static {v0, v1}, Lcom/lumra/glimset/NewerApi;->colorsOnScreen(Ljava/lang/Object;I)Landroid/app/WallpaperColors;
    move-result-object v0
    return-object v0
.end method


# Tells the system that the colours changed (API 27 on; the system then asks
# onComputeColors). Nothing before API 27 or after teardown.
.method private colorsChanged()V
    .locals 2
    iget-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->destroyed:Z
    if-nez v0, :done
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x1b    # 27
    if-ge v0, v1, :tell
    :done
    return-void
    :tell
    invoke-static {p0}, Lcom/lumra/glimset/NewerApi;->notifyColorsChanged(Landroid/service/wallpaper/WallpaperService$Engine;)V
    return-void
.end method


# The clock, on the handler while visible:
#   a cross-fade that is over (or fading turned off) ends, and what waited
#   for it starts (kick); draw();
#   fading: again in 16 ms; else, when the photo changes on an interval and
#   another usable photo may exist: at the end of the interval's visible
#   time (or the photo's own time, photoTime) the next photo is asked for,
#   until then wait.
.method public run()V
    .locals 8
    # v0 handler, v1 scratch, v2-v3 now, v4-v5 and v6-v7 scratch
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    if-eqz v1, :idle
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->destroyed:Z
    if-nez v1, :idle

    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v2
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    if-eqz v1, :faded
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fade:Z
    if-eqz v1, :end_fade
    iget-wide v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fadeStart:J
    sub-long v4, v2, v4
    const-wide/16 v6, 0x320    # 800 ms cross-fade
    cmp-long v1, v4, v6
    if-ltz v1, :faded
    :end_fade
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dropPrevious()V
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->kick()V
    :faded

    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->draw()V

    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    if-eqz v1, :still
    const-wide/16 v4, 0x10    # next frame of the cross-fade
    goto :post

    :still
    iget-wide v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->interval:J
    const-wide/16 v6, 0x0
    cmp-long v1, v4, v6
    if-gtz v1, :timed
    return-void
    :timed
    invoke-direct {p0, v4, v5}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->photoTime(J)J
    move-result-wide v4
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    if-eqz v1, :idle
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->busy:Z
    if-nez v1, :idle
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->names:Ljava/util/ArrayList;
    invoke-virtual {v1}, Ljava/util/ArrayList;->size()I
    move-result v1
    iget v6, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->failures:I
    sub-int/2addr v1, v6
    const/4 v6, 0x1
    if-le v1, v6, :idle
    # left = interval - (seen + now - since)
    iget-wide v6, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->since:J
    sub-long v6, v2, v6
    iget-wide v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->seen:J
    add-long/2addr v6, v2
    sub-long/2addr v4, v6
    const-wide/16 v6, 0x0
    cmp-long v1, v4, v6
    if-gtz v1, :post
    const/4 v1, 0x1
    iput-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->wanted:Z
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->kick()V
    return-void

    :post
    invoke-virtual {v0, p0, v4, v5}, Landroid/os/Handler;->postDelayed(Ljava/lang/Runnable;J)Z
    :idle
    return-void
.end method


.method private dropPrevious()V
    .locals 2
    const/4 v1, 0x0
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previousBlur:Landroid/graphics/Bitmap;
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previousBlur:Landroid/graphics/Bitmap;
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->recycle(Landroid/graphics/Bitmap;)V
    return-void
.end method


# Recycles bitmap unless it is null.
.method static recycle(Landroid/graphics/Bitmap;)V
    .locals 0
    if-eqz p0, :done
    invoke-virtual {p0}, Landroid/graphics/Bitmap;->recycle()V
    :done
    return-void
.end method


# The non-empty names of images.xml. Reading stops at the first fault and
# keeps what it has. A name that is no asset fails its decode once and is
# remembered (deliver); nothing is opened for it here, on the main thread.
# Each kept name has its focus (the field focus) and framing (the field
# framing) at the same position.
#   for each event: START_TAG imageInfo -> text = new StringBuilder(),
#                                          its focus and framing read
#                   TEXT (CDATA included) -> text.append(...) while in one
#                   END_TAG imageInfo -> name = text.trim(); add it unless empty
.method private readList()Ljava/util/ArrayList;
    .locals 11
    # v0 names, v1 assets, v2 stream, v3 parser, v4 text (null outside
    # imageInfo), v5 v6 scratch, v7 the entry's focus (float[2]), v8 focus
    # of every entry kept (the field focus), v9 the entry's framing (int[3]),
    # v10 framing of every entry kept (the field framing)
    new-instance v0, Ljava/util/ArrayList;
    invoke-direct {v0}, Ljava/util/ArrayList;-><init>()V
    new-instance v8, Ljava/util/ArrayList;
    invoke-direct {v8}, Ljava/util/ArrayList;-><init>()V
    iput-object v8, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->focus:Ljava/util/ArrayList;
    new-instance v10, Ljava/util/ArrayList;
    invoke-direct {v10}, Ljava/util/ArrayList;-><init>()V
    iput-object v10, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->framing:Ljava/util/ArrayList;
    const/4 v7, 0x0
    const/4 v9, 0x0
    const/4 v2, 0x0
    :try_start
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    invoke-virtual {v1}, Lcom/lumra/glimset/GlimsetService;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v1
    const-string v5, "images.xml"
    invoke-virtual {v1, v5}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v2
    invoke-static {}, Landroid/util/Xml;->newPullParser()Lorg/xmlpull/v1/XmlPullParser;
    move-result-object v3
    const/4 v5, 0x0
    invoke-interface {v3, v2, v5}, Lorg/xmlpull/v1/XmlPullParser;->setInput(Ljava/io/InputStream;Ljava/lang/String;)V
    const/4 v4, 0x0

    :next_event
    invoke-interface {v3}, Lorg/xmlpull/v1/XmlPullParser;->next()I
    move-result v5
    const/4 v6, 0x1    # END_DOCUMENT
    if-eq v5, v6, :done
    const/4 v6, 0x2    # START_TAG
    if-ne v5, v6, :not_start
    invoke-interface {v3}, Lorg/xmlpull/v1/XmlPullParser;->getName()Ljava/lang/String;
    move-result-object v5
    const-string v6, "imageInfo"
    invoke-virtual {v6, v5}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v5
    if-eqz v5, :next_event
    new-instance v4, Ljava/lang/StringBuilder;
    invoke-direct {v4}, Ljava/lang/StringBuilder;-><init>()V
    const/4 v5, 0x2
    new-array v7, v5, [F
    const-string v5, "focusX"
    invoke-static {v3, v5}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fraction(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)F
    move-result v5
    const/4 v6, 0x0
    aput v5, v7, v6
    const-string v5, "focusY"
    invoke-static {v3, v5}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fraction(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)F
    move-result v5
    const/4 v6, 0x1
    aput v5, v7, v6
    invoke-static {v3}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->readFraming(Lorg/xmlpull/v1/XmlPullParser;)[I
    move-result-object v9
    goto :next_event

    :not_start
    const/4 v6, 0x4    # TEXT
    if-ne v5, v6, :not_text
    if-eqz v4, :next_event
    invoke-interface {v3}, Lorg/xmlpull/v1/XmlPullParser;->getText()Ljava/lang/String;
    move-result-object v5
    invoke-virtual {v4, v5}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    goto :next_event

    :not_text
    const/4 v6, 0x3    # END_TAG
    if-ne v5, v6, :next_event
    if-eqz v4, :next_event
    invoke-interface {v3}, Lorg/xmlpull/v1/XmlPullParser;->getName()Ljava/lang/String;
    move-result-object v5
    const-string v6, "imageInfo"
    invoke-virtual {v6, v5}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v5
    if-eqz v5, :next_event
    invoke-virtual {v4}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v5
    invoke-virtual {v5}, Ljava/lang/String;->trim()Ljava/lang/String;
    move-result-object v5
    const/4 v4, 0x0
    invoke-virtual {v5}, Ljava/lang/String;->length()I
    move-result v6
    if-eqz v6, :next_event
    invoke-virtual {v0, v5}, Ljava/util/ArrayList;->add(Ljava/lang/Object;)Z
    invoke-virtual {v8, v7}, Ljava/util/ArrayList;->add(Ljava/lang/Object;)Z
    invoke-virtual {v10, v9}, Ljava/util/ArrayList;->add(Ljava/lang/Object;)Z
    goto :next_event
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :done

    :done
    invoke-static {v2}, Lcom/lumra/glimset/GlimsetService$Decode;->closeQuietly(Ljava/io/InputStream;)V
    return-object v0
.end method


# Clears to the background colour, then the photo fading out (if any) and the
# photo on screen over it, each with its bars, with alpha = 255 * elapsed /
# 800 while fading, then black at dim% opacity over everything when the dim
# setting is on (the bars darken with the photo).
# A surface that is gone or a photo that cannot be drawn leaves the frame as
# far as it got.
.method private draw()V
    .locals 10
    # v0 holder, v1 canvas, v2 current, v3 alpha, v4 previous,
    # v5-v6 elapsed, v7-v8 scratch, v9 comparison
    invoke-virtual {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->getSurfaceHolder()Landroid/view/SurfaceHolder;
    move-result-object v0
    const/4 v1, 0x0
    if-eqz v0, :done
    :try_start
    invoke-interface {v0}, Landroid/view/SurfaceHolder;->lockCanvas()Landroid/graphics/Canvas;
    move-result-object v1
    if-eqz v1, :drawn
    const v2, 0xff15171c    # background, also the colour shown without photos
    invoke-virtual {v1, v2}, Landroid/graphics/Canvas;->drawColor(I)V
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    if-eqz v2, :drawn
    const/16 v3, 0xff
    iget-object v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    if-eqz v4, :draw_current
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v5
    iget-wide v7, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fadeStart:J
    sub-long/2addr v5, v7
    const-wide/16 v7, 0x320
    cmp-long v9, v5, v7
    if-gez v9, :draw_current
    iget v9, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previousShown:I
    invoke-direct {p0, v1, v4, v3, v9}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->drawPhoto(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;II)V
    const-wide/16 v7, 0xff
    mul-long/2addr v5, v7
    const-wide/16 v7, 0x320
    div-long/2addr v5, v7
    long-to-int v3, v5
    :draw_current
    iget v9, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shown:I
    invoke-direct {p0, v1, v2, v3, v9}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->drawPhoto(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;II)V
    # dim: black over the photos at dim% opacity (drawColor blends over)
    iget v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dim:I
    if-lez v3, :try_end
    mul-int/lit16 v3, v3, 0xff
    div-int/lit8 v3, v3, 0x64
    shl-int/lit8 v3, v3, 0x18
    invoke-virtual {v1, v3}, Landroid/graphics/Canvas;->drawColor(I)V
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :drawn

    :drawn
    if-eqz v1, :done
    :try_start_post
    invoke-interface {v0, v1}, Landroid/view/SurfaceHolder;->unlockCanvasAndPost(Landroid/graphics/Canvas;)V
    :try_end_post
    .catch Ljava/lang/Throwable; {:try_start_post .. :try_end_post} :done
    :done
    return-void
.end method


# Draws bitmap (position index in names, alpha 0..255) as its framing says.
# Filling, it is scaled to cover the canvas, placed at the photo's focus
# (fx, fy) as far as the photo allows: vertically at place(fy, h, ch);
# horizontally at the home screen's offset o when panning is on (else 0.5),
# where the middle page shows the focus and the first and last pages the
# photo's edges:
#   s = max(cw / bw, ch / bh); w = bw * s; h = bh * s
#   c = place(fx, w, cw)
#   p = o > 0.5 ? c + (1 - c) * (2o - 1) : c * 2o
#   x = (cw - w) * p; y = (ch - h) * place(fy, h, ch)
# A centred focus gives p = o and y = (ch - h) / 2.
# Fitted, it shows whole and centred on every page, its bars first (of its
# blurred copy, previousBlur or currentBlur, or of a colour):
#   s = min(cw / bw, ch / bh); w = bw * s; h = bh * s
#   x = (cw - w) * 0.5; y = (ch - h) * 0.5
.method private drawPhoto(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;II)V
    .locals 12
    # v0 bw, v1 bh, v2 cw, v3 ch, v4 s, v5 w, v6 h, v7 x, v8 focus,
    # v9 v10 v11 scratch
    invoke-virtual {p2}, Landroid/graphics/Bitmap;->getWidth()I
    move-result v0
    int-to-float v0, v0
    invoke-virtual {p2}, Landroid/graphics/Bitmap;->getHeight()I
    move-result v1
    int-to-float v1, v1
    invoke-virtual {p1}, Landroid/graphics/Canvas;->getWidth()I
    move-result v2
    int-to-float v2, v2
    invoke-virtual {p1}, Landroid/graphics/Canvas;->getHeight()I
    move-result v3
    int-to-float v3, v3

    iget-object v8, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->paint:Landroid/graphics/Paint;
    invoke-virtual {v8, p3}, Landroid/graphics/Paint;->setAlpha(I)V

    div-float v4, v2, v0
    div-float v5, v3, v1
    iget-object v8, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->framing:Ljava/util/ArrayList;
    move/from16 v9, p4    # invoke takes registers below v16 only
    invoke-virtual {v8, v9}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v8
    check-cast v8, [I
    const/4 v10, 0x0
    aget v10, v8, v10
    if-eqz v10, :fills

    # fitted: centred, bars around it
    invoke-static {v4, v5}, Ljava/lang/Math;->min(FF)F
    move-result v4
    mul-float v5, v0, v4
    mul-float v6, v1, v4
    const/high16 v11, 0x3f000000    # 0.5f
    sub-float v7, v2, v5
    mul-float/2addr v7, v11
    sub-float v1, v3, v6
    mul-float/2addr v1, v11
    add-float v9, v7, v5
    add-float v10, v1, v6
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->target:Landroid/graphics/RectF;
    invoke-virtual {v0, v7, v1, v9, v10}, Landroid/graphics/RectF;->set(FFFF)V
    const/4 v11, 0x1
    aget v11, v8, v11
    iget-object v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->currentBlur:Landroid/graphics/Bitmap;
    iget-object v5, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    if-ne p2, v5, :blur_chosen
    iget-object v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previousBlur:Landroid/graphics/Bitmap;
    :blur_chosen
    invoke-direct {p0, p1, v4, v11, p3}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->drawBars(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;II)V
    goto :draw

    :fills
    invoke-static {v4, v5}, Ljava/lang/Math;->max(FF)F
    move-result v4
    mul-float v5, v0, v4
    mul-float v6, v1, v4

    iget-object v8, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->focus:Ljava/util/ArrayList;
    move/from16 v9, p4
    invoke-virtual {v8, v9}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v8
    check-cast v8, [F

    # horizontal: v9 = c, v0 = o, then v0 = p
    const/4 v10, 0x0
    aget v10, v8, v10
    invoke-static {v10, v5, v2}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->place(FFF)F
    move-result v9
    sub-float v7, v2, v5
    const/high16 v0, 0x3f000000    # 0.5f
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->pan:Z
    if-eqz v1, :centred
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->offset:F
    :centred
    add-float v10, v0, v0          # 2o
    const/high16 v11, 0x3f000000   # 0.5f
    cmpl-float v11, v0, v11
    if-gtz v11, :right_half
    mul-float v0, v9, v10
    goto :placed
    :right_half
    const/high16 v11, 0x3f800000   # 1f
    sub-float v10, v10, v11        # 2o - 1
    sub-float v11, v11, v9         # 1 - c
    mul-float v10, v11, v10
    add-float v0, v9, v10
    :placed
    mul-float/2addr v7, v0

    # vertical
    const/4 v10, 0x1
    aget v10, v8, v10
    invoke-static {v10, v6, v3}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->place(FFF)F
    move-result v0
    sub-float v1, v3, v6
    mul-float/2addr v1, v0
    add-float v2, v7, v5
    add-float v3, v1, v6

    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->target:Landroid/graphics/RectF;
    invoke-virtual {v0, v7, v1, v2, v3}, Landroid/graphics/RectF;->set(FFFF)V

    :draw
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->target:Landroid/graphics/RectF;
    iget-object v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->paint:Landroid/graphics/Paint;
    const/4 v5, 0x0
    invoke-virtual {p1, p2, v5, v0, v4}, Landroid/graphics/Canvas;->drawBitmap(Landroid/graphics/Bitmap;Landroid/graphics/Rect;Landroid/graphics/RectF;Landroid/graphics/Paint;)V
    return-void
.end method


# The bars beside a fitted photo drawn at target, at alpha 0..255 (the
# paint's alpha is set already): the canvas above, below, left and right of
# target, each part through a clip, so that while photos fade into each
# other the bars never show through the photo. bars is their colour, or 0
# for blur: the photo's blurred copy stretched to cover the canvas, centred
# (null for none: the background stays).
.method private drawBars(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;II)V
    .locals 11
    # v0 l, v1 t, v2 r, v3 b, v4 cw, v5 ch, v6 the blurred copy (null for a
    # colour), v7 the colour at this alpha, v8 the part, v9 v10 scratch
    iget-object v8, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->target:Landroid/graphics/RectF;
    iget v0, v8, Landroid/graphics/RectF;->left:F
    iget v1, v8, Landroid/graphics/RectF;->top:F
    iget v2, v8, Landroid/graphics/RectF;->right:F
    iget v3, v8, Landroid/graphics/RectF;->bottom:F
    invoke-virtual {p1}, Landroid/graphics/Canvas;->getWidth()I
    move-result v4
    int-to-float v4, v4
    invoke-virtual {p1}, Landroid/graphics/Canvas;->getHeight()I
    move-result v5
    int-to-float v5, v5

    const/4 v6, 0x0
    const v7, 0xffffff
    and-int/2addr v7, p3
    shl-int/lit8 v10, p4, 0x18
    or-int/2addr v7, v10
    if-nez p3, :parts
    if-eqz p2, :done
    # the blurred copy covers the canvas: s = max(cw / bw, ch / bh), centred
    invoke-virtual {p2}, Landroid/graphics/Bitmap;->getWidth()I
    move-result v7
    int-to-float v7, v7
    invoke-virtual {p2}, Landroid/graphics/Bitmap;->getHeight()I
    move-result v8
    int-to-float v8, v8
    div-float v9, v4, v7
    div-float v10, v5, v8
    invoke-static {v9, v10}, Ljava/lang/Math;->max(FF)F
    move-result v9
    mul-float/2addr v7, v9
    mul-float/2addr v8, v9
    const/high16 v6, 0x3f000000    # 0.5f
    sub-float v9, v4, v7
    mul-float/2addr v9, v6
    sub-float v10, v5, v8
    mul-float/2addr v10, v6
    add-float/2addr v7, v9
    add-float/2addr v8, v10
    iget-object v6, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cover:Landroid/graphics/RectF;
    invoke-virtual {v6, v9, v10, v7, v8}, Landroid/graphics/RectF;->set(FFFF)V
    move-object v6, p2
    const/4 v7, 0x0

    :parts
    iget-object v8, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->part:Landroid/graphics/RectF;
    const/4 v9, 0x0    # 0f
    # above, below, left, right
    invoke-virtual {v8, v9, v9, v4, v1}, Landroid/graphics/RectF;->set(FFFF)V
    invoke-direct {p0, p1, v6, v7}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->barsPart(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;I)V
    invoke-virtual {v8, v9, v3, v4, v5}, Landroid/graphics/RectF;->set(FFFF)V
    invoke-direct {p0, p1, v6, v7}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->barsPart(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;I)V
    invoke-virtual {v8, v9, v1, v0, v3}, Landroid/graphics/RectF;->set(FFFF)V
    invoke-direct {p0, p1, v6, v7}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->barsPart(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;I)V
    invoke-virtual {v8, v2, v1, v4, v3}, Landroid/graphics/RectF;->set(FFFF)V
    invoke-direct {p0, p1, v6, v7}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->barsPart(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;I)V
    :done
    return-void
.end method


# One part of the bars, the field part, unless it is empty: the blurred
# copy at cover, or (blur null) the colour, clipped to the part.
.method private barsPart(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;I)V
    .locals 4
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->part:Landroid/graphics/RectF;
    iget v1, v0, Landroid/graphics/RectF;->left:F
    iget v2, v0, Landroid/graphics/RectF;->right:F
    cmpl-float v1, v2, v1
    if-gtz v1, :wide
    return-void
    :wide
    iget v1, v0, Landroid/graphics/RectF;->top:F
    iget v2, v0, Landroid/graphics/RectF;->bottom:F
    cmpl-float v1, v2, v1
    if-gtz v1, :tall
    return-void
    :tall
    invoke-virtual {p1}, Landroid/graphics/Canvas;->save()I
    invoke-virtual {p1, v0}, Landroid/graphics/Canvas;->clipRect(Landroid/graphics/RectF;)Z
    if-eqz p2, :solid
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->cover:Landroid/graphics/RectF;
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->paint:Landroid/graphics/Paint;
    const/4 v3, 0x0
    invoke-virtual {p1, p2, v3, v1, v2}, Landroid/graphics/Canvas;->drawBitmap(Landroid/graphics/Bitmap;Landroid/graphics/Rect;Landroid/graphics/RectF;Landroid/graphics/Paint;)V
    goto :restore
    :solid
    invoke-virtual {p1, p3}, Landroid/graphics/Canvas;->drawColor(I)V
    :restore
    invoke-virtual {p1}, Landroid/graphics/Canvas;->restore()V
    return-void
.end method


# Where a photo drawn d pixels long sits on a canvas c pixels long, from 0
# (its start at the canvas's start) to 1 (its end at the canvas's end), so
# that the point f of it (a fraction) is as near the canvas's middle as it
# can be: 0.5 when it is no longer than the canvas, else
#   clamp((f * d - c * 0.5) / (d - c), 0, 1)
.method static place(FFF)F
    .locals 3
    sub-float v0, p1, p2
    const/4 v1, 0x0
    cmpl-float v1, v0, v1
    if-gtz v1, :slides
    const/high16 v0, 0x3f000000    # 0.5f
    return v0
    :slides
    mul-float v1, p0, p1
    const/high16 v2, 0x3f000000    # 0.5f
    mul-float v2, p2, v2
    sub-float v1, v1, v2
    div-float v1, v1, v0
    const/4 v2, 0x0
    invoke-static {v1, v2}, Ljava/lang/Math;->max(FF)F
    move-result v1
    const/high16 v2, 0x3f800000    # 1f
    invoke-static {v1, v2}, Ljava/lang/Math;->min(FF)F
    move-result v1
    return v1
.end method


# The attribute name of the parser's element as a fraction from 0 to 1
# (clamped); 0.5 when it is absent or no number (Numbers.decimal).
.method static fraction(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)F
    .locals 4
    const/4 v0, 0x0
    invoke-interface {p0, v0, p1}, Lorg/xmlpull/v1/XmlPullParser;->getAttributeValue(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0
    invoke-static {v0}, Lcom/lumra/glimset/Numbers;->decimal(Ljava/lang/String;)D
    move-result-wide v0
    cmpl-double v2, v0, v0
    if-nez v2, :centre             # NaN: none
    const-wide/16 v2, 0x0
    invoke-static {v0, v1, v2, v3}, Ljava/lang/Math;->max(DD)D
    move-result-wide v0
    const-wide/high16 v2, 0x3ff0000000000000L    # 1.0
    invoke-static {v0, v1, v2, v3}, Ljava/lang/Math;->min(DD)D
    move-result-wide v0
    double-to-float v0, v0
    return v0
    :centre
    const/high16 v0, 0x3f000000    # 0.5f
    return v0
.end method


# The framing of the parser's element: int[3] of fit, bars and own time, as
# the field framing holds them. fit="fit" is 1, anything else 0;
# bars="#rrggbb" is that colour, opaque, anything else 0 (a blurred copy);
# seconds (decimal) 1 to 86400 is that many ms, above 86400 a day, anything
# else 0 (the interval). Values are read without the blanks around them
# that the desktop trims.
.method static readFraming(Lorg/xmlpull/v1/XmlPullParser;)[I
    .locals 4
    const/4 v0, 0x3
    new-array v0, v0, [I
    const-string v1, "fit"
    invoke-static {p0, v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v2
    if-eqz v2, :bars
    invoke-virtual {v1, v2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    const/4 v3, 0x0
    aput v2, v0, v3
    :bars
    const-string v1, "bars"
    invoke-static {p0, v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v1
    invoke-static {v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->colour(Ljava/lang/String;)I
    move-result v1
    const/4 v3, 0x1
    aput v1, v0, v3
    const-string v1, "seconds"
    invoke-static {p0, v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v1
    invoke-static {v1}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->millis(Ljava/lang/String;)I
    move-result v1
    const/4 v3, 0x2
    aput v1, v0, v3
    return-object v0
.end method


# The attribute name of the parser's element without the blanks around
# it (Numbers.trimmed); null when it is absent.
.method static attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)Ljava/lang/String;
    .locals 1
    const/4 v0, 0x0
    invoke-interface {p0, v0, p1}, Lorg/xmlpull/v1/XmlPullParser;->getAttributeValue(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0
    invoke-static {v0}, Lcom/lumra/glimset/Numbers;->trimmed(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0
    return-object v0
.end method


# "#rrggbb" (hex digits of ASCII only) as an opaque ARGB colour; 0 for
# anything else, also null.
.method static colour(Ljava/lang/String;)I
    .locals 5
    # v0 length, then the value, v1 i, v2 the character, v3 its digit, v4 scratch
    const/4 v0, 0x0
    if-eqz p0, :none
    invoke-virtual {p0}, Ljava/lang/String;->length()I
    move-result v0
    const/4 v4, 0x7
    if-ne v0, v4, :none
    const/4 v1, 0x0
    invoke-virtual {p0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v2
    const/16 v4, 0x23    # '#'
    if-ne v2, v4, :none
    const/4 v0, 0x0
    const/4 v1, 0x1
    :digit
    const/4 v4, 0x7
    if-ge v1, v4, :read
    invoke-virtual {p0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v2
    # Character.digit also takes the digits of other scripts, all above 'f'.
    const/16 v4, 0x66    # 'f'
    if-gt v2, v4, :none
    const/16 v4, 0x10
    invoke-static {v2, v4}, Ljava/lang/Character;->digit(CI)I
    move-result v3
    if-ltz v3, :none
    shl-int/lit8 v0, v0, 0x4
    or-int/2addr v0, v3
    add-int/lit8 v1, v1, 0x1
    goto :digit
    :read
    const/high16 v4, -0x1000000    # 0xff000000: opaque
    or-int/2addr v0, v4
    return v0
    :none
    const/4 v0, 0x0
    return v0
.end method


# A time in seconds as ms: 1 to 86400 as it is, above a day a day, 0 for
# anything else (no whole number by Numbers.whole, 0 or less, null).
.method static millis(Ljava/lang/String;)I
    .locals 4
    invoke-static {p0}, Lcom/lumra/glimset/Numbers;->whole(Ljava/lang/String;)J
    move-result-wide v0
    const-wide/16 v2, 0x0
    cmp-long v2, v0, v2
    if-gtz v2, :positive
    :none
    const/4 v0, 0x0
    return v0
    :positive
    const-wide/32 v2, 0x15180    # 86400 s: a day
    cmp-long v2, v0, v2
    if-gtz v2, :day
    long-to-int v0, v0
    mul-int/lit16 v0, v0, 0x3e8
    return v0
    :day
    const v0, 0x5265c00    # 86,400,000 ms
    return v0
.end method
