# One photo to decode, for one screen size. The engine posts it to its
# decoder thread, where run() decodes the photo and posts the job back to the
# main thread; there run() hands it to the engine (PhotoEngine.deliver).
.class public Lcom/lumra/glimset/GlimsetService$Decode;
.super Ljava/lang/Object;
.implements Ljava/lang/Runnable;

.field final engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;
.field final main:Landroid/os/Handler;
.field final assets:Landroid/content/res/AssetManager;
.field final name:Ljava/lang/String;
# position of the photo in the engine's list
.field final index:I
# the screen size it is decoded for
.field final width:I
.field final height:I
# true: the photo on screen again, for a new screen size
.field final reload:Z
# true: the photo is fitted whole into the screen (else it covers it)
.field final whole:Z
# true: make a blurred copy too, for the bars beside the fitted photo
.field final blur:Z
# the result (null when the photo cannot be decoded), set on the decoder thread
.field bitmap:Landroid/graphics/Bitmap;
# the blurred copy (blurOf), or null
.field blurred:Landroid/graphics/Bitmap;
# its main colours (a WallpaperColors from API 27 on, for a new photo; else null)
.field colors:Ljava/lang/Object;
.field done:Z


.method public constructor <init>(Lcom/lumra/glimset/GlimsetService$PhotoEngine;Landroid/os/Handler;Landroid/content/res/AssetManager;Ljava/lang/String;IIIZZZ)V
    .locals 0
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lcom/lumra/glimset/GlimsetService$Decode;->engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;
    iput-object p2, p0, Lcom/lumra/glimset/GlimsetService$Decode;->main:Landroid/os/Handler;
    iput-object p3, p0, Lcom/lumra/glimset/GlimsetService$Decode;->assets:Landroid/content/res/AssetManager;
    iput-object p4, p0, Lcom/lumra/glimset/GlimsetService$Decode;->name:Ljava/lang/String;
    iput p5, p0, Lcom/lumra/glimset/GlimsetService$Decode;->index:I
    iput p6, p0, Lcom/lumra/glimset/GlimsetService$Decode;->width:I
    iput p7, p0, Lcom/lumra/glimset/GlimsetService$Decode;->height:I
    iput-boolean p8, p0, Lcom/lumra/glimset/GlimsetService$Decode;->reload:Z
    iput-boolean p9, p0, Lcom/lumra/glimset/GlimsetService$Decode;->whole:Z
    iput-boolean p10, p0, Lcom/lumra/glimset/GlimsetService$Decode;->blur:Z
    return-void
.end method


# First on the decoder thread (decode, its blurred copy when asked for, and
# for a new photo its colours from API 27 on, then back to the main thread),
# then on the main thread (deliver).
.method public run()V
    .locals 5
    iget-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$Decode;->done:Z
    if-eqz v0, :decode
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$Decode;->engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;
    invoke-virtual {v0, p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->deliver(Lcom/lumra/glimset/GlimsetService$Decode;)V
    return-void

    :decode
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$Decode;->assets:Landroid/content/res/AssetManager;
    iget-object v1, p0, Lcom/lumra/glimset/GlimsetService$Decode;->name:Ljava/lang/String;
    iget v2, p0, Lcom/lumra/glimset/GlimsetService$Decode;->width:I
    iget v3, p0, Lcom/lumra/glimset/GlimsetService$Decode;->height:I
    iget-boolean v4, p0, Lcom/lumra/glimset/GlimsetService$Decode;->whole:Z
    invoke-static {v0, v1, v2, v3, v4}, Lcom/lumra/glimset/GlimsetService$Decode;->decode(Landroid/content/res/AssetManager;Ljava/lang/String;IIZ)Landroid/graphics/Bitmap;
    move-result-object v0
    iput-object v0, p0, Lcom/lumra/glimset/GlimsetService$Decode;->bitmap:Landroid/graphics/Bitmap;
    if-eqz v0, :colored
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$Decode;->blur:Z
    if-eqz v1, :blurred
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$Decode;->blurOf(Landroid/graphics/Bitmap;)Landroid/graphics/Bitmap;
    move-result-object v1
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$Decode;->blurred:Landroid/graphics/Bitmap;
    :blurred
    iget-boolean v1, p0, Lcom/lumra/glimset/GlimsetService$Decode;->reload:Z
    if-nez v1, :colored
    sget v1, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v2, 0x1b    # 27
    if-lt v1, v2, :colored
    invoke-static {v0}, Lcom/lumra/glimset/NewerApi;->colorsOf(Landroid/graphics/Bitmap;)Ljava/lang/Object;
    move-result-object v1
    iput-object v1, p0, Lcom/lumra/glimset/GlimsetService$Decode;->colors:Ljava/lang/Object;
    :colored
    const/4 v0, 0x1
    iput-boolean v0, p0, Lcom/lumra/glimset/GlimsetService$Decode;->done:Z
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$Decode;->main:Landroid/os/Handler;
    invoke-virtual {v0, p0}, Landroid/os/Handler;->post(Ljava/lang/Runnable;)Z
    return-void
.end method


# Decodes one photo no larger than a screen of w x h needs: the largest
# power-of-two sample size that still covers the screen (the photo is scaled
# to cover it, and its width beyond the screen is the pan range), or, for a
# photo fitted whole, that still reaches the screen's width or height (it is
# drawn no larger), and never more than 8,000,000 pixels. Null for anything
# that goes wrong (missing asset, not an image, out of memory).
#   bounds first; sample = 1; w, h = photo size
#   covering: while (w / 2 >= screen width && h / 2 >= screen height) { sample *= 2; w /= 2; h /= 2; }
#   whole:    while (w / 2 >= screen width || h / 2 >= screen height) { sample *= 2; w /= 2; h /= 2; }
#   while ((long) w * h > 8000000) { sample *= 2; w /= 2; h /= 2; }
.method static decode(Landroid/content/res/AssetManager;Ljava/lang/String;IIZ)Landroid/graphics/Bitmap;
    .locals 11
    # v0 stream, v1 bitmap, v2 options, v3 w, v4 h, v5 sample,
    # v6 scratch, v6-v9 and v10 for the pixel count
    const/4 v0, 0x0
    const/4 v1, 0x0
    :try_start
    new-instance v2, Landroid/graphics/BitmapFactory$Options;
    invoke-direct {v2}, Landroid/graphics/BitmapFactory$Options;-><init>()V
    const/4 v6, 0x1
    iput-boolean v6, v2, Landroid/graphics/BitmapFactory$Options;->inJustDecodeBounds:Z
    invoke-virtual {p0, p1}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    const/4 v6, 0x0
    invoke-static {v0, v6, v2}, Landroid/graphics/BitmapFactory;->decodeStream(Ljava/io/InputStream;Landroid/graphics/Rect;Landroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;
    invoke-virtual {v0}, Ljava/io/InputStream;->close()V
    const/4 v0, 0x0
    iget v3, v2, Landroid/graphics/BitmapFactory$Options;->outWidth:I
    iget v4, v2, Landroid/graphics/BitmapFactory$Options;->outHeight:I
    if-lez v3, :done
    if-lez v4, :done

    # the screen, at least one pixel each way
    const/4 v6, 0x1
    if-ge p2, v6, :width_ok
    move p2, v6
    :width_ok
    if-ge p3, v6, :height_ok
    move p3, v6
    :height_ok

    const/4 v5, 0x1
    :fit_loop
    div-int/lit8 v6, v3, 0x2
    if-nez p4, :whole
    if-lt v6, p2, :cap_loop
    div-int/lit8 v6, v4, 0x2
    if-lt v6, p3, :cap_loop
    goto :halve
    :whole
    if-ge v6, p2, :halve
    div-int/lit8 v6, v4, 0x2
    if-lt v6, p3, :cap_loop
    :halve
    mul-int/lit8 v5, v5, 0x2
    div-int/lit8 v3, v3, 0x2
    div-int/lit8 v4, v4, 0x2
    goto :fit_loop

    :cap_loop
    int-to-long v6, v3
    int-to-long v8, v4
    mul-long/2addr v6, v8
    const-wide/32 v8, 0x7a1200    # 8,000,000 pixels
    cmp-long v10, v6, v8
    if-lez v10, :decode
    mul-int/lit8 v5, v5, 0x2
    div-int/lit8 v3, v3, 0x2
    div-int/lit8 v4, v4, 0x2
    goto :cap_loop

    :decode
    new-instance v2, Landroid/graphics/BitmapFactory$Options;
    invoke-direct {v2}, Landroid/graphics/BitmapFactory$Options;-><init>()V
    iput v5, v2, Landroid/graphics/BitmapFactory$Options;->inSampleSize:I
    invoke-virtual {p0, p1}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    const/4 v6, 0x0
    invoke-static {v0, v6, v2}, Landroid/graphics/BitmapFactory;->decodeStream(Ljava/io/InputStream;Landroid/graphics/Rect;Landroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;
    move-result-object v1
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :failed

    :done
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$Decode;->closeQuietly(Ljava/io/InputStream;)V
    return-object v1

    :failed
    const/4 v1, 0x0
    goto :done
.end method


.method static closeQuietly(Ljava/io/InputStream;)V
    .locals 0
    if-eqz p0, :done
    :try_start
    invoke-virtual {p0}, Ljava/io/InputStream;->close()V
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :done
    :done
    return-void
.end method


# A blurred copy of bitmap for the bars beside it: halved with filtering
# (each pixel the mean of four) until it is at most 64 pixels a side, at
# least once; drawn large again it is a soft blur of the photo. Only the
# halves are made, each freed once the next is, so the copies never hold
# more than a third of the photo's pixels. Null when it cannot be made (out
# of memory, a photo of one pixel).
.method static blurOf(Landroid/graphics/Bitmap;)Landroid/graphics/Bitmap;
    .locals 5
    # v0 the copy so far (bitmap at first), v1 w, v2 h, v3 the next, v4 scratch
    move-object v0, p0
    :try_start
    :halve
    invoke-virtual {v0}, Landroid/graphics/Bitmap;->getWidth()I
    move-result v1
    invoke-virtual {v0}, Landroid/graphics/Bitmap;->getHeight()I
    move-result v2
    if-eq v0, p0, :next
    const/16 v4, 0x40
    if-gt v1, v4, :next
    if-gt v2, v4, :next
    return-object v0
    :next
    div-int/lit8 v1, v1, 0x2
    div-int/lit8 v2, v2, 0x2
    const/4 v4, 0x1
    invoke-static {v1, v4}, Ljava/lang/Math;->max(II)I
    move-result v1
    invoke-static {v2, v4}, Ljava/lang/Math;->max(II)I
    move-result v2
    invoke-static {v0, v1, v2, v4}, Landroid/graphics/Bitmap;->createScaledBitmap(Landroid/graphics/Bitmap;IIZ)Landroid/graphics/Bitmap;
    move-result-object v3
    # the same size gives the same bitmap back: a photo of one pixel
    if-eq v3, v0, :none
    if-eq v0, p0, :keep
    invoke-virtual {v0}, Landroid/graphics/Bitmap;->recycle()V
    :keep
    move-object v0, v3
    goto :halve
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :failed

    :failed
    if-eq v0, p0, :none
    invoke-virtual {v0}, Landroid/graphics/Bitmap;->recycle()V
    :none
    const/4 v0, 0x0
    return-object v0
.end method
