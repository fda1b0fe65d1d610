# Calls into API levels above the template's minimum (21). Each method is
# called only where Build.VERSION.SDK_INT says that the platform has what it
# names, and no other class names those classes or methods, so an older
# phone never meets a class or method it lacks.
.class final Lcom/lumra/glimset/NewerApi;
.super Ljava/lang/Object;

.method private constructor <init>()V
    .locals 0
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    return-void
.end method


# API 33: a receiver for the system's own broadcasts, closed to other apps,
# as an app that targets API level 34 or later must say.
.method static registerNotExported(Landroid/content/Context;Landroid/content/BroadcastReceiver;Landroid/content/IntentFilter;)V
    .locals 1
    const/4 v0, 0x4    # RECEIVER_NOT_EXPORTED
    invoke-virtual {p0, p1, p2, v0}, Landroid/content/Context;->registerReceiver(Landroid/content/BroadcastReceiver;Landroid/content/IntentFilter;I)Landroid/content/Intent;
    return-void
.end method


# API 27: the main colours of a decoded photo, on the decoder thread (the
# platform scales the bitmap down itself). Null when they cannot be had.
.method static colorsOf(Landroid/graphics/Bitmap;)Ljava/lang/Object;
    .locals 1
    :try_start
    invoke-static {p0}, Landroid/app/WallpaperColors;->fromBitmap(Landroid/graphics/Bitmap;)Landroid/app/WallpaperColors;
    move-result-object v0
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :failed
    return-object v0
    :failed
    const/4 v0, 0x0
    return-object v0
.end method


# API 27: the colours the wallpaper shows, for the system's theme: the
# photo's own (colors, from colorsOf; null for none), darkened as the dim
# setting darkens the photo on screen (percent 0 to 100).
.method static colorsOnScreen(Ljava/lang/Object;I)Landroid/app/WallpaperColors;
    .locals 5
    if-nez p0, :have
    const/4 v0, 0x0
    return-object v0
    :have
    check-cast p0, Landroid/app/WallpaperColors;
    if-gtz p1, :dimmed
    return-object p0
    :dimmed
    rsub-int/lit8 v4, p1, 0x64    # the share of light that stays
    invoke-virtual {p0}, Landroid/app/WallpaperColors;->getPrimaryColor()Landroid/graphics/Color;
    move-result-object v1
    invoke-static {v1, v4}, Lcom/lumra/glimset/NewerApi;->darker(Landroid/graphics/Color;I)Landroid/graphics/Color;
    move-result-object v1
    invoke-virtual {p0}, Landroid/app/WallpaperColors;->getSecondaryColor()Landroid/graphics/Color;
    move-result-object v2
    invoke-static {v2, v4}, Lcom/lumra/glimset/NewerApi;->darker(Landroid/graphics/Color;I)Landroid/graphics/Color;
    move-result-object v2
    invoke-virtual {p0}, Landroid/app/WallpaperColors;->getTertiaryColor()Landroid/graphics/Color;
    move-result-object v3
    invoke-static {v3, v4}, Lcom/lumra/glimset/NewerApi;->darker(Landroid/graphics/Color;I)Landroid/graphics/Color;
    move-result-object v3
    new-instance v0, Landroid/app/WallpaperColors;
    invoke-direct {v0, v1, v2, v3}, Landroid/app/WallpaperColors;-><init>(Landroid/graphics/Color;Landroid/graphics/Color;Landroid/graphics/Color;)V
    return-object v0
.end method


# The colour as it looks under black drawn at (100 - keep)% opacity: each
# channel times keep / 100; alpha stays. Null stays null.
.method static darker(Landroid/graphics/Color;I)Landroid/graphics/Color;
    .locals 5
    # v0 argb, v1 result, v2 channel, v3 shift, v4 scratch
    if-nez p0, :have
    return-object p0
    :have
    invoke-virtual {p0}, Landroid/graphics/Color;->toArgb()I
    move-result v0
    const/high16 v1, -0x1000000    # 0xff000000: alpha
    and-int/2addr v1, v0
    const/16 v3, 0x10
    :channel
    ushr-int v2, v0, v3
    and-int/lit16 v2, v2, 0xff
    mul-int/2addr v2, p1
    div-int/lit8 v2, v2, 0x64
    shl-int/2addr v2, v3
    or-int/2addr v1, v2
    add-int/lit8 v3, v3, -0x8
    if-gez v3, :channel
    invoke-static {v1}, Landroid/graphics/Color;->valueOf(I)Landroid/graphics/Color;
    move-result-object v0
    return-object v0
.end method


# API 27: tells the system that the wallpaper's colours changed; it then
# asks the engine for them (onComputeColors).
.method static notifyColorsChanged(Landroid/service/wallpaper/WallpaperService$Engine;)V
    .locals 0
    invoke-virtual {p0}, Landroid/service/wallpaper/WallpaperService$Engine;->notifyColorsChanged()V
    return-void
.end method


# API 30: the insets of the status and navigation bars (and of a display
# cutout) as left, top, right, bottom.
.method static systemBarInsets(Landroid/view/WindowInsets;)[I
    .locals 4
    invoke-static {}, Landroid/view/WindowInsets$Type;->systemBars()I
    move-result v0
    invoke-static {}, Landroid/view/WindowInsets$Type;->displayCutout()I
    move-result v1
    or-int/2addr v0, v1
    invoke-virtual {p0, v0}, Landroid/view/WindowInsets;->getInsets(I)Landroid/graphics/Insets;
    move-result-object v0
    const/4 v1, 0x4
    new-array v1, v1, [I
    const/4 v2, 0x0
    iget v3, v0, Landroid/graphics/Insets;->left:I
    aput v3, v1, v2
    const/4 v2, 0x1
    iget v3, v0, Landroid/graphics/Insets;->top:I
    aput v3, v1, v2
    const/4 v2, 0x2
    iget v3, v0, Landroid/graphics/Insets;->right:I
    aput v3, v1, v2
    const/4 v2, 0x3
    iget v3, v0, Landroid/graphics/Insets;->bottom:I
    aput v3, v1, v2
    return-object v1
.end method
