# One running wallpaper: the photos of assets/images.xml in list order.
#
# - images.xml: root "wallpaper", one "imageInfo" element per photo holding
#   the asset's file name; entries that name no asset are left out, and a
#   list that cannot be read gives the photos read up to the fault.
# - Each photo covers the screen (centre crop) and pans horizontally with the
#   home screen's pages when it is wider than the screen.
# - Photos are decoded with the largest power-of-two sample size that still
#   covers the screen, and never with more than 8,000,000 pixels, so at most
#   two decoded photos (during a cross-fade) are held at once.
# - The next photo comes after 10 s, or at once on a double tap, with an
#   800 ms cross-fade. A photo that cannot be decoded is skipped; with no
#   photo at all the screen shows a plain colour.
# - Nothing is drawn or scheduled while the wallpaper is invisible.
#
# Everything runs on the main thread: the engine's callbacks, the handler and
# the gesture detector.
.class public Lcom/lumra/glimset/GlimsetService$PhotoEngine;
.super Landroid/service/wallpaper/WallpaperService$Engine;
.implements Ljava/lang/Runnable;

.field private service:Lcom/lumra/glimset/GlimsetService;
.field private handler:Landroid/os/Handler;
.field private taps:Landroid/view/GestureDetector;
.field private paint:Landroid/graphics/Paint;
.field private target:Landroid/graphics/RectF;

# the asset names of the photos, in list order (Strings)
.field private names:Ljava/util/ArrayList;
# position in names of the photo on screen
.field private index:I
.field private current:Landroid/graphics/Bitmap;
# the photo fading out; null when no cross-fade runs
.field private previous:Landroid/graphics/Bitmap;
# uptime (ms) when the photo on screen came, and when its cross-fade began
.field private shownAt:J
.field private fadeStart:J
.field private visible:Z
# surface size in pixels
.field private width:I
.field private height:I
# horizontal position of the home screen, 0 (first page) to 1 (last)
.field private offset:F


# Inner class: the constructor takes the service.
.method public constructor <init>(Lcom/lumra/glimset/GlimsetService;)V
    .locals 1
    invoke-direct {p0, p1}, Landroid/service/wallpaper/WallpaperService$Engine;-><init>(Landroid/service/wallpaper/WallpaperService;)V
    iput-object p1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    const/high16 v0, 0x3f000000    # 0.5f: centred until the launcher says otherwise
    iput v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->offset:F
    return-void
.end method


.method public onCreate(Landroid/view/SurfaceHolder;)V
    .locals 3
    invoke-super {p0, p1}, Landroid/service/wallpaper/WallpaperService$Engine;->onCreate(Landroid/view/SurfaceHolder;)V

    const/4 v0, 0x1
    invoke-virtual {p0, v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->setTouchEventsEnabled(Z)V

    new-instance v0, Landroid/os/Handler;
    invoke-static {}, Landroid/os/Looper;->getMainLooper()Landroid/os/Looper;
    move-result-object v1
    invoke-direct {v0, v1}, Landroid/os/Handler;-><init>(Landroid/os/Looper;)V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;

    # FILTER_BITMAP_FLAG | DITHER_FLAG: smooth scaling
    new-instance v0, Landroid/graphics/Paint;
    const/4 v1, 0x6
    invoke-direct {v0, v1}, Landroid/graphics/Paint;-><init>(I)V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->paint:Landroid/graphics/Paint;

    new-instance v0, Landroid/graphics/RectF;
    invoke-direct {v0}, Landroid/graphics/RectF;-><init>()V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->target:Landroid/graphics/RectF;

    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->readList()Ljava/util/ArrayList;
    move-result-object v0
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->names:Ljava/util/ArrayList;

    new-instance v0, Landroid/view/GestureDetector;
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    new-instance v2, Lcom/lumra/glimset/GlimsetService$DoubleTap;
    invoke-direct {v2, p0}, Lcom/lumra/glimset/GlimsetService$DoubleTap;-><init>(Lcom/lumra/glimset/GlimsetService$PhotoEngine;)V
    invoke-direct {v0, v1, v2}, Landroid/view/GestureDetector;-><init>(Landroid/content/Context;Landroid/view/GestureDetector$OnGestureListener;)V
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->taps:Landroid/view/GestureDetector;
    return-void
.end method


.method public onDestroy()V
    .locals 2
    invoke-super {p0}, Landroid/service/wallpaper/WallpaperService$Engine;->onDestroy()V
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;
    if-eqz v0, :clear
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    :clear
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dropPrevious()V
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    if-eqz v0, :done
    const/4 v1, 0x0
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    invoke-virtual {v0}, Landroid/graphics/Bitmap;->recycle()V
    :done
    return-void
.end method


# visible = v; the clock stops, or starts again at once.
.method public onVisibilityChanged(Z)V
    .locals 0
    iput-boolean p1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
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
    invoke-virtual {v0, p0}, Landroid/os/Handler;->post(Ljava/lang/Runnable;)Z
    :done
    return-void
.end method


# A new size decodes the photo on screen again for that size; then draw, and
# restart the clock when visible.
.method public onSurfaceChanged(Landroid/view/SurfaceHolder;III)V
    .locals 1
    invoke-super {p0, p1, p2, p3, p4}, Landroid/service/wallpaper/WallpaperService$Engine;->onSurfaceChanged(Landroid/view/SurfaceHolder;III)V
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->width:I
    if-ne v0, p3, :resized
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->height:I
    if-ne v0, p4, :resized
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    if-nez v0, :redraw
    :resized
    iput p3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->width:I
    iput p4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->height:I
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->reload()V
    :redraw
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


# offset = xOffset clamped to 0..1 (NaN gives 0); redraw when it moved.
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
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->draw()V
    :done
    return-void
.end method


.method public onTouchEvent(Landroid/view/MotionEvent;)V
    .locals 1
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->taps:Landroid/view/GestureDetector;
    if-eqz v0, :done
    invoke-virtual {v0, p1}, Landroid/view/GestureDetector;->onTouchEvent(Landroid/view/MotionEvent;)Z
    :done
    return-void
.end method


# Double tap: the next photo now, and the interval starts again.
.method public showNextPhoto()V
    .locals 1
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->advance()V
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->restart()V
    return-void
.end method


# The clock, on the handler while visible:
#   if (now - shownAt >= 10000) advance();
#   if (previous != null && now - fadeStart >= 800) dropPrevious();
#   draw();
#   fading: again in 16 ms; else at the next switch (not at all with no
#   photo, or with one photo already on screen).
.method public run()V
    .locals 6
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->handler:Landroid/os/Handler;
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->visible:Z
    if-nez v1, :visible
    return-void

    :visible
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v2
    iget-wide v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shownAt:J
    sub-long/2addr v2, v4
    const-wide/16 v4, 0x2710    # 10000 ms between photos
    cmp-long v1, v2, v4
    if-ltz v1, :no_switch
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->advance()V
    :no_switch

    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    if-eqz v1, :faded
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v2
    iget-wide v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fadeStart:J
    sub-long/2addr v2, v4
    const-wide/16 v4, 0x320    # 800 ms cross-fade
    cmp-long v1, v2, v4
    if-ltz v1, :faded
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dropPrevious()V
    :faded

    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->draw()V

    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    if-eqz v1, :still
    const-wide/16 v2, 0x10    # next frame of the cross-fade
    goto :post

    :still
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->names:Ljava/util/ArrayList;
    invoke-virtual {v1}, Ljava/util/ArrayList;->size()I
    move-result v1
    if-eqz v1, :idle
    const/4 v2, 0x1
    if-ne v1, v2, :timed
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    if-nez v1, :idle
    :timed
    iget-wide v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shownAt:J
    const-wide/16 v4, 0x2710
    add-long/2addr v2, v4
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v4
    sub-long/2addr v2, v4
    const-wide/16 v4, 0x10
    cmp-long v1, v2, v4
    if-gez v1, :post
    move-wide v2, v4

    :post
    invoke-virtual {v0, p0, v2, v3}, Landroid/os/Handler;->postDelayed(Ljava/lang/Runnable;J)Z
    :idle
    return-void
.end method


# The next photo that can be decoded becomes current, the one on screen
# fades out. The interval starts again whatever happens.
.method private advance()V
    .locals 5
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v0
    iput-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shownAt:J

    # v2 = photo on screen, v3 = number of photos
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    iget-object v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->names:Ljava/util/ArrayList;
    invoke-virtual {v3}, Ljava/util/ArrayList;->size()I
    move-result v3
    const/4 v4, 0x2
    if-ge v3, v4, :look
    if-eqz v2, :look
    return-void

    :look
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dropPrevious()V
    # v3 = index on screen; start after it, or at it when nothing is shown
    iget v3, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->index:I
    move v4, v3
    if-eqz v2, :from
    add-int/lit8 v4, v3, 0x1
    :from
    invoke-direct {p0, v4}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->loadFrom(I)Landroid/graphics/Bitmap;
    move-result-object v4
    if-nez v4, :loaded
    return-void

    :loaded
    if-eqz v2, :show
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->index:I
    if-ne v0, v3, :show
    # the photo on screen is the only one that decodes: keep it
    invoke-virtual {v4}, Landroid/graphics/Bitmap;->recycle()V
    return-void

    :show
    iput-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    iput-object v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v0
    iput-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->fadeStart:J
    iput-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shownAt:J
    return-void
.end method


# Decodes the photo on screen again (for a new surface size).
.method private reload()V
    .locals 2
    invoke-direct {p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->dropPrevious()V
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    const/4 v1, 0x0
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    if-eqz v0, :load
    invoke-virtual {v0}, Landroid/graphics/Bitmap;->recycle()V
    :load
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->index:I
    invoke-direct {p0, v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->loadFrom(I)Landroid/graphics/Bitmap;
    move-result-object v0
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->current:Landroid/graphics/Bitmap;
    invoke-static {}, Landroid/os/SystemClock;->uptimeMillis()J
    move-result-wide v0
    iput-wide v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->shownAt:J
    return-void
.end method


.method private dropPrevious()V
    .locals 2
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    if-eqz v0, :done
    const/4 v1, 0x0
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->previous:Landroid/graphics/Bitmap;
    invoke-virtual {v0}, Landroid/graphics/Bitmap;->recycle()V
    :done
    return-void
.end method


# The first photo from position start on (wrapping round) that decodes; its
# position becomes index. Null when none does.
#   for (i = 0; i < n; i++) { k = (start + i) % n; b = decode(names[k]); if (b != null) { index = k; return b; } }
.method private loadFrom(I)Landroid/graphics/Bitmap;
    .locals 5
    iget-object v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->names:Ljava/util/ArrayList;
    invoke-virtual {v4}, Ljava/util/ArrayList;->size()I
    move-result v0
    if-gez p1, :start_ok
    const/4 p1, 0x0
    :start_ok
    const/4 v1, 0x0

    :loop
    if-ge v1, v0, :none
    add-int v2, p1, v1
    rem-int/2addr v2, v0
    invoke-virtual {v4, v2}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v3
    check-cast v3, Ljava/lang/String;
    invoke-direct {p0, v3}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->decode(Ljava/lang/String;)Landroid/graphics/Bitmap;
    move-result-object v3
    if-eqz v3, :next
    iput v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->index:I
    return-object v3
    :next
    add-int/lit8 v1, v1, 0x1
    goto :loop

    :none
    const/4 v3, 0x0
    return-object v3
.end method


# Decodes one photo for the surface size; null for anything that goes wrong
# (missing asset, not an image, out of memory).
#   bounds first; sample = 1; w, h = photo size
#   while (w / 2 >= screen width && h / 2 >= screen height) { sample *= 2; w /= 2; h /= 2; }
#   while ((long) w * h > 8000000) { sample *= 2; w /= 2; h /= 2; }
.method private decode(Ljava/lang/String;)Landroid/graphics/Bitmap;
    .locals 12
    # v0 stream, v1 bitmap, v2 assets, v3 options, v4 w, v5 h, v6 sample,
    # v7 screen width, v8 screen height, v7-v10 and v11 scratch afterwards
    const/4 v0, 0x0
    const/4 v1, 0x0
    :try_start
    iget-object v2, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->service:Lcom/lumra/glimset/GlimsetService;
    invoke-virtual {v2}, Lcom/lumra/glimset/GlimsetService;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v2

    new-instance v3, Landroid/graphics/BitmapFactory$Options;
    invoke-direct {v3}, Landroid/graphics/BitmapFactory$Options;-><init>()V
    const/4 v7, 0x1
    iput-boolean v7, v3, Landroid/graphics/BitmapFactory$Options;->inJustDecodeBounds:Z
    invoke-virtual {v2, p1}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    const/4 v7, 0x0
    invoke-static {v0, v7, v3}, Landroid/graphics/BitmapFactory;->decodeStream(Ljava/io/InputStream;Landroid/graphics/Rect;Landroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;
    invoke-virtual {v0}, Ljava/io/InputStream;->close()V
    const/4 v0, 0x0
    iget v4, v3, Landroid/graphics/BitmapFactory$Options;->outWidth:I
    iget v5, v3, Landroid/graphics/BitmapFactory$Options;->outHeight:I
    if-lez v4, :done
    if-lez v5, :done

    # the screen, at least one pixel each way
    iget v7, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->width:I
    const/4 v9, 0x1
    if-ge v7, v9, :width_ok
    move v7, v9
    :width_ok
    iget v8, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->height:I
    if-ge v8, v9, :height_ok
    move v8, v9
    :height_ok

    const/4 v6, 0x1
    :fit_loop
    div-int/lit8 v9, v4, 0x2
    if-lt v9, v7, :cap_loop
    div-int/lit8 v9, v5, 0x2
    if-lt v9, v8, :cap_loop
    mul-int/lit8 v6, v6, 0x2
    div-int/lit8 v4, v4, 0x2
    div-int/lit8 v5, v5, 0x2
    goto :fit_loop

    :cap_loop
    int-to-long v7, v4
    int-to-long v9, v5
    mul-long/2addr v7, v9
    const-wide/32 v9, 0x7a1200    # 8,000,000 pixels
    cmp-long v11, v7, v9
    if-lez v11, :decode
    mul-int/lit8 v6, v6, 0x2
    div-int/lit8 v4, v4, 0x2
    div-int/lit8 v5, v5, 0x2
    goto :cap_loop

    :decode
    new-instance v3, Landroid/graphics/BitmapFactory$Options;
    invoke-direct {v3}, Landroid/graphics/BitmapFactory$Options;-><init>()V
    iput v6, v3, Landroid/graphics/BitmapFactory$Options;->inSampleSize:I
    invoke-virtual {v2, p1}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    const/4 v7, 0x0
    invoke-static {v0, v7, v3}, Landroid/graphics/BitmapFactory;->decodeStream(Ljava/io/InputStream;Landroid/graphics/Rect;Landroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;
    move-result-object v1
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :failed

    :done
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->closeQuietly(Ljava/io/InputStream;)V
    return-object v1

    :failed
    const/4 v1, 0x0
    goto :done
.end method


# The asset names of images.xml, each checked to exist. Reading stops at the
# first fault and keeps what it has.
#   for each event: START_TAG imageInfo -> text = new StringBuilder()
#                   TEXT (CDATA included) -> text.append(...) while in one
#                   END_TAG imageInfo -> name = text.trim(); add it if it is an asset
.method private readList()Ljava/util/ArrayList;
    .locals 7
    # v0 names, v1 assets, v2 stream, v3 parser, v4 text (null outside
    # imageInfo), v5 v6 scratch
    new-instance v0, Ljava/util/ArrayList;
    invoke-direct {v0}, Ljava/util/ArrayList;-><init>()V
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
    invoke-static {v1, v5}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->hasAsset(Landroid/content/res/AssetManager;Ljava/lang/String;)Z
    move-result v6
    if-eqz v6, :next_event
    invoke-virtual {v0, v5}, Ljava/util/ArrayList;->add(Ljava/lang/Object;)Z
    goto :next_event
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :done

    :done
    invoke-static {v2}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->closeQuietly(Ljava/io/InputStream;)V
    return-object v0
.end method


# True when name is a non-empty name of a file among the assets.
.method private static hasAsset(Landroid/content/res/AssetManager;Ljava/lang/String;)Z
    .locals 1
    invoke-virtual {p1}, Ljava/lang/String;->length()I
    move-result v0
    if-eqz v0, :missing
    :try_start
    invoke-virtual {p0, p1}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :missing
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->closeQuietly(Ljava/io/InputStream;)V
    const/4 v0, 0x1
    return v0
    :missing
    const/4 v0, 0x0
    return v0
.end method


.method private static closeQuietly(Ljava/io/InputStream;)V
    .locals 0
    if-eqz p0, :done
    :try_start
    invoke-virtual {p0}, Ljava/io/InputStream;->close()V
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :done
    :done
    return-void
.end method


# Clears to the background colour, then the photo fading out (if any) and the
# photo on screen over it, with alpha = 255 * elapsed / 800 while fading.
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
    invoke-direct {p0, v1, v4, v3}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->drawPhoto(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;I)V
    const-wide/16 v7, 0xff
    mul-long/2addr v5, v7
    const-wide/16 v7, 0x320
    div-long/2addr v5, v7
    long-to-int v3, v5
    :draw_current
    invoke-direct {p0, v1, v2, v3}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->drawPhoto(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;I)V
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


# Draws bitmap scaled to cover the canvas: centred vertically, and
# horizontally at the home screen's offset.
#   s = max(cw / bw, ch / bh); w = bw * s; h = bh * s
#   x = (cw - w) * offset; y = (ch - h) / 2
.method private drawPhoto(Landroid/graphics/Canvas;Landroid/graphics/Bitmap;I)V
    .locals 8
    # v0 bw, v1 bh, v2 cw, v3 ch, v4 s, v5 w, v6 h, v7 x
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

    div-float v4, v2, v0
    div-float v5, v3, v1
    invoke-static {v4, v5}, Ljava/lang/Math;->max(FF)F
    move-result v4
    mul-float v5, v0, v4
    mul-float v6, v1, v4

    sub-float v7, v2, v5
    iget v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->offset:F
    mul-float/2addr v7, v0
    sub-float v1, v3, v6
    const/high16 v0, 0x3f000000    # 0.5f
    mul-float/2addr v1, v0
    add-float v2, v7, v5
    add-float v3, v1, v6

    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->target:Landroid/graphics/RectF;
    invoke-virtual {v0, v7, v1, v2, v3}, Landroid/graphics/RectF;->set(FFFF)V
    iget-object v4, p0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->paint:Landroid/graphics/Paint;
    invoke-virtual {v4, p3}, Landroid/graphics/Paint;->setAlpha(I)V
    const/4 v5, 0x0
    invoke-virtual {p1, p2, v5, v0, v4}, Landroid/graphics/Canvas;->drawBitmap(Landroid/graphics/Bitmap;Landroid/graphics/Rect;Landroid/graphics/RectF;Landroid/graphics/Paint;)V
    return-void
.end method
