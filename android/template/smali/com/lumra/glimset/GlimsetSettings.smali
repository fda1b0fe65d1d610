# The settings screen that the wallpaper picker opens, and the settings
# themselves: one preferences file "glimset" with
#   interval  int      seconds between photos; 0 only on double tap, -1 each
#                      time the screen is turned on (default 10)
#   shuffle   boolean  shuffled, each photo once per round (default false)
#   fade      boolean  cross-fade between photos (default true)
#   pan       boolean  pan with the home screen's pages (default true)
#   dim       int      percent the photo is darkened: 0, 20, 40 or 60
#                      (default 0; any other value counts as 0)
# A choice is stored at once; a running engine listens to the file and
# applies it at once. The first time the file is opened, the settings the
# wallpaper was built with (attributes of the document element of
# assets/images.xml) are stored in it, so they hold until a choice here.
#
# The screen is built in code: a column of two radio groups (when the photo
# changes, the order), two check boxes and a third radio group (dim), in a
# scroll view. View ids: the interval choices 1 to 12 (position in SECONDS
# + 1), as listed 101, shuffled 102, fade 201, pan 202, dim 301 to 304 (off,
# 20, 40, 60%). Texts are string resources whose ids res/values/public.xml
# fixes.
#
# An app that targets API level 35 is drawn edge to edge on Android 15: the
# window reaches under the status and navigation bars. The scroll view is
# padded by the insets of the bars (and of a display cutout), so no control
# lies under them; it still scrolls under them, as it does not clip to that
# padding.
.class public Lcom/lumra/glimset/GlimsetSettings;
.super Landroid/app/Activity;
.implements Landroid/widget/RadioGroup$OnCheckedChangeListener;
.implements Landroid/widget/CompoundButton$OnCheckedChangeListener;
.implements Landroid/view/View$OnApplyWindowInsetsListener;

# the interval choices in seconds, and their labels (string ids)
.field static final SECONDS:[I
.field static final LABELS:[I

.field private prefs:Landroid/content/SharedPreferences;


.method static constructor <clinit>()V
    .locals 2
    const/16 v0, 0xc
    new-array v1, v0, [I
    fill-array-data v1, :seconds
    sput-object v1, Lcom/lumra/glimset/GlimsetSettings;->SECONDS:[I
    new-array v1, v0, [I
    fill-array-data v1, :labels
    sput-object v1, Lcom/lumra/glimset/GlimsetSettings;->LABELS:[I
    return-void

    :seconds
    .array-data 4
        0xa         # 10 s
        0x1e        # 30 s
        0x3c        # 1 min
        0x12c       # 5 min
        0x384       # 15 min
        0x708       # 30 min
        0xe10       # 1 h
        0x5460      # 6 h
        0xa8c0      # 12 h
        0x15180     # 24 h
        -0x1        # each time the screen is turned on
        0x0         # only on double tap
    .end array-data

    :labels
    .array-data 4
        0x7f040003  # change_10s
        0x7f040004
        0x7f040005
        0x7f040006
        0x7f040007
        0x7f040008
        0x7f040009
        0x7f04000a
        0x7f04000b
        0x7f04000c  # change_24h
        0x7f04000d  # change_screen_on
        0x7f04000e  # change_double_tap
    .end array-data
.end method


.method public constructor <init>()V
    .locals 0
    invoke-direct {p0}, Landroid/app/Activity;-><init>()V
    return-void
.end method


# The settings file; the first time it is opened, the settings the wallpaper
# was built with are stored in it (seed).
.method public static preferences(Landroid/content/Context;)Landroid/content/SharedPreferences;
    .locals 3
    const-string v0, "glimset"
    const/4 v1, 0x0    # MODE_PRIVATE
    invoke-virtual {p0, v0, v1}, Landroid/content/Context;->getSharedPreferences(Ljava/lang/String;I)Landroid/content/SharedPreferences;
    move-result-object v0
    const-string v1, "defaults"
    invoke-interface {v0, v1}, Landroid/content/SharedPreferences;->contains(Ljava/lang/String;)Z
    move-result v2
    if-nez v2, :seeded
    invoke-static {p0, v0}, Lcom/lumra/glimset/GlimsetSettings;->seed(Landroid/content/Context;Landroid/content/SharedPreferences;)V
    :seeded
    return-object v0
.end method


# The settings chosen when the wallpaper was built: attributes of the
# document element of assets/images.xml with the names and values of the
# settings themselves (interval one of SECONDS; shuffle, fade and pan 0 or 1;
# dim 0, 20, 40 or 60). Each one that is present and valid is stored as if
# chosen here; the others keep their defaults. "defaults" marks the file as
# seeded, also when the list cannot be read, so that a choice made on the
# phone is never overwritten.
.method private static seed(Landroid/content/Context;Landroid/content/SharedPreferences;)V
    .locals 8
    # v0 stream, v1 parser, v2 editor, v3 value, v4 v5 v7 scratch, v6 position
    const/4 v0, 0x0
    invoke-interface {p1}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v2
    :try_start
    invoke-virtual {p0}, Landroid/content/Context;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v4
    const-string v5, "images.xml"
    invoke-virtual {v4, v5}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    invoke-static {}, Landroid/util/Xml;->newPullParser()Lorg/xmlpull/v1/XmlPullParser;
    move-result-object v1
    const/4 v5, 0x0
    invoke-interface {v1, v0, v5}, Lorg/xmlpull/v1/XmlPullParser;->setInput(Ljava/io/InputStream;Ljava/lang/String;)V

    :find_root
    invoke-interface {v1}, Lorg/xmlpull/v1/XmlPullParser;->next()I
    move-result v4
    const/4 v5, 0x1    # END_DOCUMENT
    if-eq v4, v5, :read
    const/4 v5, 0x2    # START_TAG
    if-ne v4, v5, :find_root

    const-string v4, "interval"
    invoke-static {v1, v4}, Lcom/lumra/glimset/GlimsetSettings;->attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)I
    move-result v3
    sget-object v4, Lcom/lumra/glimset/GlimsetSettings;->SECONDS:[I
    array-length v5, v4
    const/4 v6, 0x0
    :interval_loop
    if-ge v6, v5, :interval_done
    aget v7, v4, v6
    if-ne v7, v3, :interval_next
    const-string v7, "interval"
    invoke-interface {v2, v7, v3}, Landroid/content/SharedPreferences$Editor;->putInt(Ljava/lang/String;I)Landroid/content/SharedPreferences$Editor;
    goto :interval_done
    :interval_next
    add-int/lit8 v6, v6, 0x1
    goto :interval_loop
    :interval_done

    const-string v4, "shuffle"
    invoke-static {v1, v2, v4}, Lcom/lumra/glimset/GlimsetSettings;->seedBoolean(Lorg/xmlpull/v1/XmlPullParser;Landroid/content/SharedPreferences$Editor;Ljava/lang/String;)V
    const-string v4, "fade"
    invoke-static {v1, v2, v4}, Lcom/lumra/glimset/GlimsetSettings;->seedBoolean(Lorg/xmlpull/v1/XmlPullParser;Landroid/content/SharedPreferences$Editor;Ljava/lang/String;)V
    const-string v4, "pan"
    invoke-static {v1, v2, v4}, Lcom/lumra/glimset/GlimsetSettings;->seedBoolean(Lorg/xmlpull/v1/XmlPullParser;Landroid/content/SharedPreferences$Editor;Ljava/lang/String;)V

    const-string v4, "dim"
    invoke-static {v1, v4}, Lcom/lumra/glimset/GlimsetSettings;->attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)I
    move-result v3
    if-ltz v3, :read
    const/16 v4, 0x3c
    if-gt v3, v4, :read
    rem-int/lit8 v4, v3, 0x14
    if-nez v4, :read
    const-string v4, "dim"
    invoke-interface {v2, v4, v3}, Landroid/content/SharedPreferences$Editor;->putInt(Ljava/lang/String;I)Landroid/content/SharedPreferences$Editor;
    :try_end
    .catch Ljava/lang/Throwable; {:try_start .. :try_end} :read

    :read
    invoke-static {v0}, Lcom/lumra/glimset/GlimsetService$Decode;->closeQuietly(Ljava/io/InputStream;)V
    const-string v4, "defaults"
    const/4 v5, 0x1
    invoke-interface {v2, v4, v5}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    invoke-interface {v2}, Landroid/content/SharedPreferences$Editor;->apply()V
    return-void
.end method


# A boolean setting of the document element, stored when it is 0 or 1.
.method private static seedBoolean(Lorg/xmlpull/v1/XmlPullParser;Landroid/content/SharedPreferences$Editor;Ljava/lang/String;)V
    .locals 2
    invoke-static {p0, p2}, Lcom/lumra/glimset/GlimsetSettings;->attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)I
    move-result v0
    if-eqz v0, :off
    const/4 v1, 0x1
    if-ne v0, v1, :skip
    invoke-interface {p1, p2, v1}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    return-void
    :off
    const/4 v1, 0x0
    invoke-interface {p1, p2, v1}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    :skip
    return-void
.end method


# The attribute name of the parser's element as a decimal whole number;
# Integer.MIN_VALUE when it is absent or no such number.
.method private static attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)I
    .locals 2
    const/4 v0, 0x0
    invoke-interface {p0, v0, p1}, Lorg/xmlpull/v1/XmlPullParser;->getAttributeValue(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0
    if-eqz v0, :none
    :try_start
    invoke-virtual {v0}, Ljava/lang/String;->trim()Ljava/lang/String;
    move-result-object v0
    invoke-static {v0}, Ljava/lang/Integer;->parseInt(Ljava/lang/String;)I
    move-result v1
    return v1
    :try_end
    .catch Ljava/lang/NumberFormatException; {:try_start .. :try_end} :none
    :none
    const/high16 v1, -0x80000000
    return v1
.end method


# Milliseconds between photos; 0 only on double tap, -1 each time the screen
# is turned on.
.method public static interval(Landroid/content/SharedPreferences;)J
    .locals 4
    const-string v0, "interval"
    const/16 v1, 0xa
    invoke-interface {p0, v0, v1}, Landroid/content/SharedPreferences;->getInt(Ljava/lang/String;I)I
    move-result v0
    if-gtz v0, :timed
    if-eqz v0, :tap
    const-wide/16 v0, -0x1
    return-wide v0
    :tap
    const-wide/16 v0, 0x0
    return-wide v0
    :timed
    int-to-long v2, v0
    const-wide/16 v0, 0x3e8
    mul-long/2addr v0, v2
    return-wide v0
.end method


.method public static shuffled(Landroid/content/SharedPreferences;)Z
    .locals 2
    const-string v0, "shuffle"
    const/4 v1, 0x0
    invoke-interface {p0, v0, v1}, Landroid/content/SharedPreferences;->getBoolean(Ljava/lang/String;Z)Z
    move-result v0
    return v0
.end method


.method public static fades(Landroid/content/SharedPreferences;)Z
    .locals 2
    const-string v0, "fade"
    const/4 v1, 0x1
    invoke-interface {p0, v0, v1}, Landroid/content/SharedPreferences;->getBoolean(Ljava/lang/String;Z)Z
    move-result v0
    return v0
.end method


# The dim percent: 0, 20, 40 or 60; anything else stored counts as 0.
.method public static dim(Landroid/content/SharedPreferences;)I
    .locals 2
    const-string v0, "dim"
    const/4 v1, 0x0
    invoke-interface {p0, v0, v1}, Landroid/content/SharedPreferences;->getInt(Ljava/lang/String;I)I
    move-result v0
    if-lez v0, :off
    const/16 v1, 0x3c
    if-gt v0, v1, :above
    rem-int/lit8 v1, v0, 0x14
    if-nez v1, :off
    return v0
    :above
    :off
    const/4 v0, 0x0
    return v0
.end method


.method public static pans(Landroid/content/SharedPreferences;)Z
    .locals 2
    const-string v0, "pan"
    const/4 v1, 0x1
    invoke-interface {p0, v0, v1}, Landroid/content/SharedPreferences;->getBoolean(Ljava/lang/String;Z)Z
    move-result v0
    return v0
.end method


.method protected onCreate(Landroid/os/Bundle;)V
    .locals 9
    # v0 column, v1 group, v2 count, v3 position, v4 checked id, v5 stored
    # seconds, v6 v7 v8 scratch
    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V
    invoke-static {p0}, Lcom/lumra/glimset/GlimsetSettings;->preferences(Landroid/content/Context;)Landroid/content/SharedPreferences;
    move-result-object v6
    iput-object v6, p0, Lcom/lumra/glimset/GlimsetSettings;->prefs:Landroid/content/SharedPreferences;

    new-instance v0, Landroid/widget/LinearLayout;
    invoke-direct {v0, p0}, Landroid/widget/LinearLayout;-><init>(Landroid/content/Context;)V
    const/4 v7, 0x1    # VERTICAL
    invoke-virtual {v0, v7}, Landroid/widget/LinearLayout;->setOrientation(I)V
    const/16 v7, 0x30
    invoke-virtual {v0, v7, v7, v7, v7}, Landroid/view/View;->setPadding(IIII)V

    # when the photo changes: the stored choice, or 10 s when it is none of them
    const v7, 0x7f040002    # settings_change
    invoke-direct {p0, v0, v7}, Lcom/lumra/glimset/GlimsetSettings;->addHeading(Landroid/view/ViewGroup;I)V
    new-instance v1, Landroid/widget/RadioGroup;
    invoke-direct {v1, p0}, Landroid/widget/RadioGroup;-><init>(Landroid/content/Context;)V
    const-string v7, "interval"
    const/16 v8, 0xa
    invoke-interface {v6, v7, v8}, Landroid/content/SharedPreferences;->getInt(Ljava/lang/String;I)I
    move-result v5
    const/4 v4, 0x1
    sget-object v6, Lcom/lumra/glimset/GlimsetSettings;->SECONDS:[I
    array-length v2, v6
    const/4 v3, 0x0
    :interval_loop
    if-ge v3, v2, :interval_done
    add-int/lit8 v7, v3, 0x1
    sget-object v8, Lcom/lumra/glimset/GlimsetSettings;->LABELS:[I
    aget v8, v8, v3
    invoke-direct {p0, v1, v7, v8}, Lcom/lumra/glimset/GlimsetSettings;->addChoice(Landroid/widget/RadioGroup;II)V
    aget v8, v6, v3
    if-ne v8, v5, :interval_next
    move v4, v7
    :interval_next
    add-int/lit8 v3, v3, 0x1
    goto :interval_loop
    :interval_done
    invoke-virtual {v1, v4}, Landroid/widget/RadioGroup;->check(I)V
    invoke-virtual {v1, p0}, Landroid/widget/RadioGroup;->setOnCheckedChangeListener(Landroid/widget/RadioGroup$OnCheckedChangeListener;)V
    invoke-virtual {v0, v1}, Landroid/view/ViewGroup;->addView(Landroid/view/View;)V

    # the order
    const v7, 0x7f04000f    # settings_order
    invoke-direct {p0, v0, v7}, Lcom/lumra/glimset/GlimsetSettings;->addHeading(Landroid/view/ViewGroup;I)V
    new-instance v1, Landroid/widget/RadioGroup;
    invoke-direct {v1, p0}, Landroid/widget/RadioGroup;-><init>(Landroid/content/Context;)V
    const/16 v7, 0x65
    const v8, 0x7f040010    # order_listed
    invoke-direct {p0, v1, v7, v8}, Lcom/lumra/glimset/GlimsetSettings;->addChoice(Landroid/widget/RadioGroup;II)V
    const/16 v7, 0x66
    const v8, 0x7f040011    # order_shuffled
    invoke-direct {p0, v1, v7, v8}, Lcom/lumra/glimset/GlimsetSettings;->addChoice(Landroid/widget/RadioGroup;II)V
    iget-object v6, p0, Lcom/lumra/glimset/GlimsetSettings;->prefs:Landroid/content/SharedPreferences;
    invoke-static {v6}, Lcom/lumra/glimset/GlimsetSettings;->shuffled(Landroid/content/SharedPreferences;)Z
    move-result v8
    add-int/lit8 v7, v8, 0x65
    invoke-virtual {v1, v7}, Landroid/widget/RadioGroup;->check(I)V
    invoke-virtual {v1, p0}, Landroid/widget/RadioGroup;->setOnCheckedChangeListener(Landroid/widget/RadioGroup$OnCheckedChangeListener;)V
    invoke-virtual {v0, v1}, Landroid/view/ViewGroup;->addView(Landroid/view/View;)V

    # fade and panning
    invoke-static {v6}, Lcom/lumra/glimset/GlimsetSettings;->fades(Landroid/content/SharedPreferences;)Z
    move-result v8
    const/16 v5, 0xc9
    const v7, 0x7f040012    # settings_fade
    invoke-direct {p0, v0, v5, v7, v8}, Lcom/lumra/glimset/GlimsetSettings;->addBox(Landroid/view/ViewGroup;IIZ)V
    invoke-static {v6}, Lcom/lumra/glimset/GlimsetSettings;->pans(Landroid/content/SharedPreferences;)Z
    move-result v8
    const/16 v5, 0xca
    const v7, 0x7f040013    # settings_pan
    invoke-direct {p0, v0, v5, v7, v8}, Lcom/lumra/glimset/GlimsetSettings;->addBox(Landroid/view/ViewGroup;IIZ)V

    # dim: off, 20, 40, 60%
    const v7, 0x7f040014    # settings_dim
    invoke-direct {p0, v0, v7}, Lcom/lumra/glimset/GlimsetSettings;->addHeading(Landroid/view/ViewGroup;I)V
    new-instance v1, Landroid/widget/RadioGroup;
    invoke-direct {v1, p0}, Landroid/widget/RadioGroup;-><init>(Landroid/content/Context;)V
    const/4 v3, 0x0
    :dim_loop
    const/4 v2, 0x4
    if-ge v3, v2, :dim_done
    add-int/lit16 v7, v3, 0x12d    # 301 + position
    const v8, 0x7f040015    # dim_off, then dim_20, dim_40, dim_60
    add-int/2addr v8, v3
    invoke-direct {p0, v1, v7, v8}, Lcom/lumra/glimset/GlimsetSettings;->addChoice(Landroid/widget/RadioGroup;II)V
    add-int/lit8 v3, v3, 0x1
    goto :dim_loop
    :dim_done
    invoke-static {v6}, Lcom/lumra/glimset/GlimsetSettings;->dim(Landroid/content/SharedPreferences;)I
    move-result v7
    div-int/lit8 v7, v7, 0x14
    add-int/lit16 v7, v7, 0x12d
    invoke-virtual {v1, v7}, Landroid/widget/RadioGroup;->check(I)V
    invoke-virtual {v1, p0}, Landroid/widget/RadioGroup;->setOnCheckedChangeListener(Landroid/widget/RadioGroup$OnCheckedChangeListener;)V
    invoke-virtual {v0, v1}, Landroid/view/ViewGroup;->addView(Landroid/view/View;)V

    new-instance v1, Landroid/widget/ScrollView;
    invoke-direct {v1, p0}, Landroid/widget/ScrollView;-><init>(Landroid/content/Context;)V
    invoke-virtual {v1, v0}, Landroid/view/ViewGroup;->addView(Landroid/view/View;)V
    # clear of the system bars when drawn edge to edge (onApplyWindowInsets)
    const/4 v2, 0x0
    invoke-virtual {v1, v2}, Landroid/view/ViewGroup;->setClipToPadding(Z)V
    invoke-virtual {v1, p0}, Landroid/view/View;->setOnApplyWindowInsetsListener(Landroid/view/View$OnApplyWindowInsetsListener;)V
    invoke-virtual {p0, v1}, Lcom/lumra/glimset/GlimsetSettings;->setContentView(Landroid/view/View;)V
    return-void
.end method


# The window's insets reach the scroll view: it keeps its content clear of
# the status and navigation bars and of a display cutout by as much padding
# (API 30 on by the bars' own insets, before by the system window's). The
# insets go on to the children unchanged.
.method public onApplyWindowInsets(Landroid/view/View;Landroid/view/WindowInsets;)Landroid/view/WindowInsets;
    .locals 5
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x1e    # 30
    if-lt v0, v1, :older
    invoke-static {p2}, Lcom/lumra/glimset/NewerApi;->systemBarInsets(Landroid/view/WindowInsets;)[I
    move-result-object v0
    const/4 v1, 0x0
    aget v1, v0, v1
    const/4 v2, 0x1
    aget v2, v0, v2
    const/4 v3, 0x2
    aget v3, v0, v3
    const/4 v4, 0x3
    aget v4, v0, v4
    goto :pad
    :older
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getSystemWindowInsetLeft()I
    move-result v1
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getSystemWindowInsetTop()I
    move-result v2
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getSystemWindowInsetRight()I
    move-result v3
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getSystemWindowInsetBottom()I
    move-result v4
    :pad
    invoke-virtual {p1, v1, v2, v3, v4}, Landroid/view/View;->setPadding(IIII)V
    return-object p2
.end method


.method private addHeading(Landroid/view/ViewGroup;I)V
    .locals 3
    new-instance v0, Landroid/widget/TextView;
    invoke-direct {v0, p0}, Landroid/widget/TextView;-><init>(Landroid/content/Context;)V
    invoke-virtual {p0, p2}, Lcom/lumra/glimset/GlimsetSettings;->getString(I)Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    const/4 v1, 0x0
    const/16 v2, 0x30    # space above each heading
    invoke-virtual {v0, v1, v2, v1, v1}, Landroid/view/View;->setPadding(IIII)V
    invoke-virtual {p1, v0}, Landroid/view/ViewGroup;->addView(Landroid/view/View;)V
    return-void
.end method


.method private addChoice(Landroid/widget/RadioGroup;II)V
    .locals 2
    new-instance v0, Landroid/widget/RadioButton;
    invoke-direct {v0, p0}, Landroid/widget/RadioButton;-><init>(Landroid/content/Context;)V
    invoke-virtual {v0, p2}, Landroid/view/View;->setId(I)V
    invoke-virtual {p0, p3}, Lcom/lumra/glimset/GlimsetSettings;->getString(I)Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    invoke-virtual {p1, v0}, Landroid/view/ViewGroup;->addView(Landroid/view/View;)V
    return-void
.end method


.method private addBox(Landroid/view/ViewGroup;IIZ)V
    .locals 2
    new-instance v0, Landroid/widget/CheckBox;
    invoke-direct {v0, p0}, Landroid/widget/CheckBox;-><init>(Landroid/content/Context;)V
    invoke-virtual {v0, p2}, Landroid/view/View;->setId(I)V
    invoke-virtual {p0, p3}, Lcom/lumra/glimset/GlimsetSettings;->getString(I)Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    invoke-virtual {v0, p4}, Landroid/widget/CompoundButton;->setChecked(Z)V
    invoke-virtual {v0, p0}, Landroid/widget/CompoundButton;->setOnCheckedChangeListener(Landroid/widget/CompoundButton$OnCheckedChangeListener;)V
    invoke-virtual {p1, v0}, Landroid/view/ViewGroup;->addView(Landroid/view/View;)V
    return-void
.end method


# A radio button chosen: the interval, the order or the dim.
.method public onCheckedChanged(Landroid/widget/RadioGroup;I)V
    .locals 4
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetSettings;->prefs:Landroid/content/SharedPreferences;
    invoke-interface {v0}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v0
    const-string v1, "shuffle"
    const/16 v2, 0x65
    if-ne p2, v2, :not_listed
    const/4 v2, 0x0
    goto :put_order
    :not_listed
    const/16 v2, 0x66
    if-ne p2, v2, :not_shuffled
    const/4 v2, 0x1
    :put_order
    invoke-interface {v0, v1, v2}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    goto :apply

    :not_shuffled
    add-int/lit16 v2, p2, -0x12d    # a dim choice: 301 + percent / 20
    if-ltz v2, :not_dim
    const/4 v3, 0x4
    if-ge v2, v3, :not_dim
    mul-int/lit8 v2, v2, 0x14
    const-string v1, "dim"
    invoke-interface {v0, v1, v2}, Landroid/content/SharedPreferences$Editor;->putInt(Ljava/lang/String;I)Landroid/content/SharedPreferences$Editor;
    goto :apply

    :not_dim
    sget-object v1, Lcom/lumra/glimset/GlimsetSettings;->SECONDS:[I
    add-int/lit8 v2, p2, -0x1
    if-ltz v2, :done
    array-length v3, v1
    if-ge v2, v3, :done
    aget v2, v1, v2
    const-string v1, "interval"
    invoke-interface {v0, v1, v2}, Landroid/content/SharedPreferences$Editor;->putInt(Ljava/lang/String;I)Landroid/content/SharedPreferences$Editor;

    :apply
    invoke-interface {v0}, Landroid/content/SharedPreferences$Editor;->apply()V
    :done
    return-void
.end method


# A check box changed: fade or panning.
.method public onCheckedChanged(Landroid/widget/CompoundButton;Z)V
    .locals 3
    invoke-virtual {p1}, Landroid/view/View;->getId()I
    move-result v0
    const-string v1, "fade"
    const/16 v2, 0xc9
    if-eq v0, v2, :put
    const-string v1, "pan"
    const/16 v2, 0xca
    if-eq v0, v2, :put
    return-void
    :put
    iget-object v0, p0, Lcom/lumra/glimset/GlimsetSettings;->prefs:Landroid/content/SharedPreferences;
    invoke-interface {v0}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v0
    invoke-interface {v0, v1, p2}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    invoke-interface {v0}, Landroid/content/SharedPreferences$Editor;->apply()V
    return-void
.end method
