# The photo live wallpaper. Each engine shows the photos that
# assets/images.xml lists (see GlimsetService$PhotoEngine).
.class public Lcom/lumra/glimset/GlimsetService;
.super Landroid/service/wallpaper/WallpaperService;

.method public constructor <init>()V
    .locals 0
    invoke-direct {p0}, Landroid/service/wallpaper/WallpaperService;-><init>()V
    return-void
.end method

.method public onCreateEngine()Landroid/service/wallpaper/WallpaperService$Engine;
    .locals 1
    new-instance v0, Lcom/lumra/glimset/GlimsetService$PhotoEngine;
    invoke-direct {v0, p0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;-><init>(Lcom/lumra/glimset/GlimsetService;)V
    return-object v0
.end method
