# Hands a double tap on the home screen to the engine: the next photo.
.class public Lcom/lumra/glimset/GlimsetService$DoubleTap;
.super Landroid/view/GestureDetector$SimpleOnGestureListener;

.field private final engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;

.method public constructor <init>(Lcom/lumra/glimset/GlimsetService$PhotoEngine;)V
    .locals 0
    invoke-direct {p0}, Landroid/view/GestureDetector$SimpleOnGestureListener;-><init>()V
    iput-object p1, p0, Lcom/lumra/glimset/GlimsetService$DoubleTap;->engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;
    return-void
.end method

.method public onDoubleTap(Landroid/view/MotionEvent;)Z
    .locals 1
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$DoubleTap;->engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;
    invoke-virtual {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->showNextPhoto()V
    const/4 v0, 0x1
    return v0
.end method
