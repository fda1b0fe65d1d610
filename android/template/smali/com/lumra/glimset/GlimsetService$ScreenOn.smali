# Tells the engine that the screen was turned on: the next photo, when the
# user chose that moment for a change.
.class public Lcom/lumra/glimset/GlimsetService$ScreenOn;
.super Landroid/content/BroadcastReceiver;

.field private final engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;

.method public constructor <init>(Lcom/lumra/glimset/GlimsetService$PhotoEngine;)V
    .locals 0
    invoke-direct {p0}, Landroid/content/BroadcastReceiver;-><init>()V
    iput-object p1, p0, Lcom/lumra/glimset/GlimsetService$ScreenOn;->engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;
    return-void
.end method

.method public onReceive(Landroid/content/Context;Landroid/content/Intent;)V
    .locals 1
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetService$ScreenOn;->engine:Lcom/lumra/glimset/GlimsetService$PhotoEngine;
    invoke-virtual {v0}, Lcom/lumra/glimset/GlimsetService$PhotoEngine;->screenTurnedOn()V
    return-void
.end method
