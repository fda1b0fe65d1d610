# The settings screen that the wallpaper picker opens, and the settings
# themselves: one preferences file "glimset" with one entry a setting of
# SettingsTable, which the build writes from the phone settings table of the
# desktop program (src/project/phonesettings.cpp):
#   interval  int      seconds between photos; 0 only on double tap, -1 each
#                      time the screen is turned on (default 10)
#   shuffle   boolean  shuffled, each photo once per round (default false)
#   fade      boolean  cross-fade between photos (default true)
#   pan       boolean  pan with the home screen's pages (default true)
#   dim       int      percent the photo is darkened: 0, 20, 40 or 60
#                      (default 0)
# A stored value that the setting does not offer counts as its default. A
# choice is stored at once; a running engine listens to the file and
# applies it at once. The first time the file is opened, the settings the
# wallpaper was built with (attributes of the document element of
# assets/images.xml) are stored in it, so they hold until a choice here.
#
# The screen is built in code from the table, in its order: a setting with
# choices is a heading and a radio group, a flag without choices a check
# box; all in a column in a scroll view. View ids come from the table (a
# check box's, or the first choice's and one up a choice): the interval
# choices 1 to 12, as listed 101, shuffled 102, fade 201, pan 202, dim 301
# to 304. Texts are string resources whose ids the generated
# res/values/public.xml fixes.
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

.field private prefs:Landroid/content/SharedPreferences;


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
# settings themselves. Each one that is present and a value the setting
# offers is stored as if chosen here; the others keep their defaults.
# "defaults" marks the file as seeded, also when the list cannot be read, so
# that a choice made on the phone is never overwritten.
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

    sget-object v4, Lcom/lumra/glimset/SettingsTable;->KEYS:[Ljava/lang/String;
    array-length v5, v4
    const/4 v6, 0x0
    :setting_loop
    if-ge v6, v5, :read
    aget-object v7, v4, v6
    invoke-static {v1, v7}, Lcom/lumra/glimset/GlimsetSettings;->attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)I
    move-result v3
    invoke-static {v6, v3}, Lcom/lumra/glimset/GlimsetSettings;->offers(II)Z
    move-result v7
    if-eqz v7, :setting_next
    invoke-static {v2, v6, v3}, Lcom/lumra/glimset/GlimsetSettings;->store(Landroid/content/SharedPreferences$Editor;II)V
    :setting_next
    add-int/lit8 v6, v6, 0x1
    goto :setting_loop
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


# Whether setting (a position in SettingsTable) offers value: one of its
# values, or 0 or 1 for a check box.
.method static offers(II)Z
    .locals 4
    sget-object v0, Lcom/lumra/glimset/SettingsTable;->VALUES:[[I
    aget-object v0, v0, p0
    array-length v1, v0
    if-nez v1, :listed
    if-eqz p1, :yes
    const/4 v1, 0x1
    if-eq p1, v1, :yes
    :no
    const/4 v0, 0x0
    return v0
    :listed
    const/4 v2, 0x0
    :value_loop
    if-ge v2, v1, :no
    aget v3, v0, v2
    if-eq v3, p1, :yes
    add-int/lit8 v2, v2, 0x1
    goto :value_loop
    :yes
    const/4 v0, 0x1
    return v0
.end method


# Puts value of setting into editor as the setting's type asks: a flag as a
# boolean (value not 0), a number as an int.
.method static store(Landroid/content/SharedPreferences$Editor;II)V
    .locals 2
    sget-object v0, Lcom/lumra/glimset/SettingsTable;->KEYS:[Ljava/lang/String;
    aget-object v0, v0, p1
    sget-object v1, Lcom/lumra/glimset/SettingsTable;->FLAGS:[Z
    aget-boolean v1, v1, p1
    if-eqz v1, :number
    const/4 v1, 0x0
    if-eqz p2, :put_flag
    const/4 v1, 0x1
    :put_flag
    invoke-interface {p0, v0, v1}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    return-void
    :number
    invoke-interface {p0, v0, p2}, Landroid/content/SharedPreferences$Editor;->putInt(Ljava/lang/String;I)Landroid/content/SharedPreferences$Editor;
    return-void
.end method


# The attribute name of the parser's element as a whole number
# (Numbers.whole) within an int; Integer.MIN_VALUE when it is absent or no
# such number, which no setting offers.
.method private static attribute(Lorg/xmlpull/v1/XmlPullParser;Ljava/lang/String;)I
    .locals 5
    const/4 v0, 0x0
    invoke-interface {p0, v0, p1}, Lorg/xmlpull/v1/XmlPullParser;->getAttributeValue(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0
    invoke-static {v0}, Lcom/lumra/glimset/Numbers;->whole(Ljava/lang/String;)J
    move-result-wide v0
    long-to-int v2, v0
    int-to-long v3, v2
    cmp-long v3, v3, v0
    if-nez v3, :none
    return v2
    :none
    const/high16 v2, -0x80000000
    return v2
.end method


# The value of setting (a position in SettingsTable): as stored (a flag as
# 0 or 1), or its default when nothing is stored or the setting does not
# offer what is.
.method public static value(Landroid/content/SharedPreferences;I)I
    .locals 4
    sget-object v0, Lcom/lumra/glimset/SettingsTable;->KEYS:[Ljava/lang/String;
    aget-object v0, v0, p1
    sget-object v1, Lcom/lumra/glimset/SettingsTable;->DEFAULTS:[I
    aget v1, v1, p1
    sget-object v2, Lcom/lumra/glimset/SettingsTable;->FLAGS:[Z
    aget-boolean v2, v2, p1
    if-eqz v2, :number
    const/4 v2, 0x0
    if-eqz v1, :flag_default
    const/4 v2, 0x1
    :flag_default
    invoke-interface {p0, v0, v2}, Landroid/content/SharedPreferences;->getBoolean(Ljava/lang/String;Z)Z
    move-result v2
    if-eqz v2, :off
    const/4 v3, 0x1
    return v3
    :off
    const/4 v3, 0x0
    return v3
    :number
    invoke-interface {p0, v0, v1}, Landroid/content/SharedPreferences;->getInt(Ljava/lang/String;I)I
    move-result v3
    invoke-static {p1, v3}, Lcom/lumra/glimset/GlimsetSettings;->offers(II)Z
    move-result v2
    if-eqz v2, :unusable
    return v3
    :unusable
    return v1
.end method


# Milliseconds between photos; 0 only on double tap, -1 each time the screen
# is turned on.
.method public static interval(Landroid/content/SharedPreferences;)J
    .locals 4
    sget v0, Lcom/lumra/glimset/SettingsTable;->INTERVAL:I
    invoke-static {p0, v0}, Lcom/lumra/glimset/GlimsetSettings;->value(Landroid/content/SharedPreferences;I)I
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


# Whether the flag setting (a position in SettingsTable) is on.
.method private static isOn(Landroid/content/SharedPreferences;I)Z
    .locals 1
    invoke-static {p0, p1}, Lcom/lumra/glimset/GlimsetSettings;->value(Landroid/content/SharedPreferences;I)I
    move-result v0
    if-eqz v0, :off
    const/4 v0, 0x1
    return v0
    :off
    const/4 v0, 0x0
    return v0
.end method


.method public static shuffled(Landroid/content/SharedPreferences;)Z
    .locals 1
    sget v0, Lcom/lumra/glimset/SettingsTable;->SHUFFLE:I
    invoke-static {p0, v0}, Lcom/lumra/glimset/GlimsetSettings;->isOn(Landroid/content/SharedPreferences;I)Z
    move-result v0
    return v0
.end method


.method public static fades(Landroid/content/SharedPreferences;)Z
    .locals 1
    sget v0, Lcom/lumra/glimset/SettingsTable;->FADE:I
    invoke-static {p0, v0}, Lcom/lumra/glimset/GlimsetSettings;->isOn(Landroid/content/SharedPreferences;I)Z
    move-result v0
    return v0
.end method


# The dim percent, one of the setting's choices.
.method public static dim(Landroid/content/SharedPreferences;)I
    .locals 1
    sget v0, Lcom/lumra/glimset/SettingsTable;->DIM:I
    invoke-static {p0, v0}, Lcom/lumra/glimset/GlimsetSettings;->value(Landroid/content/SharedPreferences;I)I
    move-result v0
    return v0
.end method


.method public static pans(Landroid/content/SharedPreferences;)Z
    .locals 1
    sget v0, Lcom/lumra/glimset/SettingsTable;->PAN:I
    invoke-static {p0, v0}, Lcom/lumra/glimset/GlimsetSettings;->isOn(Landroid/content/SharedPreferences;I)Z
    move-result v0
    return v0
.end method


.method protected onCreate(Landroid/os/Bundle;)V
    .locals 13
    # v0 column, v1 group, v2 setting, v3 settings, v4 choices, v5 values,
    # v6 labels, v7 value, v8 first view id, v9 title and scratch, v10
    # choice, v11 view id, v12 checked id
    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V
    invoke-static {p0}, Lcom/lumra/glimset/GlimsetSettings;->preferences(Landroid/content/Context;)Landroid/content/SharedPreferences;
    move-result-object v9
    iput-object v9, p0, Lcom/lumra/glimset/GlimsetSettings;->prefs:Landroid/content/SharedPreferences;

    new-instance v0, Landroid/widget/LinearLayout;
    invoke-direct {v0, p0}, Landroid/widget/LinearLayout;-><init>(Landroid/content/Context;)V
    const/4 v9, 0x1    # VERTICAL
    invoke-virtual {v0, v9}, Landroid/widget/LinearLayout;->setOrientation(I)V
    const/16 v9, 0x30
    invoke-virtual {v0, v9, v9, v9, v9}, Landroid/view/View;->setPadding(IIII)V

    sget-object v9, Lcom/lumra/glimset/SettingsTable;->KEYS:[Ljava/lang/String;
    array-length v3, v9
    const/4 v2, 0x0
    :setting_loop
    if-ge v2, v3, :settings_done
    iget-object v9, p0, Lcom/lumra/glimset/GlimsetSettings;->prefs:Landroid/content/SharedPreferences;
    invoke-static {v9, v2}, Lcom/lumra/glimset/GlimsetSettings;->value(Landroid/content/SharedPreferences;I)I
    move-result v7
    sget-object v9, Lcom/lumra/glimset/SettingsTable;->VIEW_IDS:[I
    aget v8, v9, v2
    sget-object v9, Lcom/lumra/glimset/SettingsTable;->TITLES:[I
    aget v9, v9, v2
    sget-object v5, Lcom/lumra/glimset/SettingsTable;->VALUES:[[I
    aget-object v5, v5, v2
    array-length v4, v5
    if-nez v4, :choices

    # a check box
    const/4 v10, 0x0
    if-eqz v7, :box_state
    const/4 v10, 0x1
    :box_state
    invoke-direct {p0, v0, v8, v9, v10}, Lcom/lumra/glimset/GlimsetSettings;->addBox(Landroid/view/ViewGroup;IIZ)V
    goto :setting_next

    # a heading and a radio group: the stored choice checked
    :choices
    invoke-direct {p0, v0, v9}, Lcom/lumra/glimset/GlimsetSettings;->addHeading(Landroid/view/ViewGroup;I)V
    new-instance v1, Landroid/widget/RadioGroup;
    invoke-direct {v1, p0}, Landroid/widget/RadioGroup;-><init>(Landroid/content/Context;)V
    sget-object v6, Lcom/lumra/glimset/SettingsTable;->LABELS:[[I
    aget-object v6, v6, v2
    move v12, v8
    const/4 v10, 0x0
    :choice_loop
    if-ge v10, v4, :choices_done
    add-int v11, v8, v10
    aget v9, v6, v10
    invoke-direct {p0, v1, v11, v9}, Lcom/lumra/glimset/GlimsetSettings;->addChoice(Landroid/widget/RadioGroup;II)V
    aget v9, v5, v10
    if-ne v9, v7, :choice_next
    move v12, v11
    :choice_next
    add-int/lit8 v10, v10, 0x1
    goto :choice_loop
    :choices_done
    invoke-virtual {v1, v12}, Landroid/widget/RadioGroup;->check(I)V
    invoke-virtual {v1, p0}, Landroid/widget/RadioGroup;->setOnCheckedChangeListener(Landroid/widget/RadioGroup$OnCheckedChangeListener;)V
    invoke-virtual {v0, v1}, Landroid/view/ViewGroup;->addView(Landroid/view/View;)V

    :setting_next
    add-int/lit8 v2, v2, 0x1
    goto :setting_loop
    :settings_done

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


# A radio button chosen: the value of the setting whose choices hold its id.
.method public onCheckedChanged(Landroid/widget/RadioGroup;I)V
    .locals 6
    # v0 setting, v1 view ids, v2 settings, v3 values then editor, v4 choices, v5 position then value
    sget-object v1, Lcom/lumra/glimset/SettingsTable;->VIEW_IDS:[I
    array-length v2, v1
    const/4 v0, 0x0
    :setting_loop
    if-ge v0, v2, :done
    sget-object v3, Lcom/lumra/glimset/SettingsTable;->VALUES:[[I
    aget-object v3, v3, v0
    array-length v4, v3
    if-eqz v4, :setting_next
    aget v5, v1, v0
    sub-int v5, p2, v5
    if-ltz v5, :setting_next
    if-ge v5, v4, :setting_next
    aget v5, v3, v5
    iget-object v3, p0, Lcom/lumra/glimset/GlimsetSettings;->prefs:Landroid/content/SharedPreferences;
    invoke-interface {v3}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v3
    invoke-static {v3, v0, v5}, Lcom/lumra/glimset/GlimsetSettings;->store(Landroid/content/SharedPreferences$Editor;II)V
    invoke-interface {v3}, Landroid/content/SharedPreferences$Editor;->apply()V
    return-void
    :setting_next
    add-int/lit8 v0, v0, 0x1
    goto :setting_loop
    :done
    return-void
.end method


# A check box changed: the flag setting whose id it has.
.method public onCheckedChanged(Landroid/widget/CompoundButton;Z)V
    .locals 5
    # v0 id, v1 setting, v2 settings, v3 v4 scratch
    invoke-virtual {p1}, Landroid/view/View;->getId()I
    move-result v0
    sget-object v3, Lcom/lumra/glimset/SettingsTable;->VIEW_IDS:[I
    array-length v2, v3
    const/4 v1, 0x0
    :setting_loop
    if-ge v1, v2, :done
    sget-object v3, Lcom/lumra/glimset/SettingsTable;->VALUES:[[I
    aget-object v3, v3, v1
    array-length v3, v3
    if-nez v3, :setting_next
    sget-object v3, Lcom/lumra/glimset/SettingsTable;->VIEW_IDS:[I
    aget v3, v3, v1
    if-ne v3, v0, :setting_next
    sget-object v3, Lcom/lumra/glimset/SettingsTable;->KEYS:[Ljava/lang/String;
    aget-object v3, v3, v1
    iget-object v4, p0, Lcom/lumra/glimset/GlimsetSettings;->prefs:Landroid/content/SharedPreferences;
    invoke-interface {v4}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v4
    invoke-interface {v4, v3, p2}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    invoke-interface {v4}, Landroid/content/SharedPreferences$Editor;->apply()V
    return-void
    :setting_next
    add-int/lit8 v1, v1, 0x1
    goto :setting_loop
    :done
    return-void
.end method
