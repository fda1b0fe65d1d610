# The numbers of the photo list (assets/images.xml) read as the desktop
# program reads them, so that the phone takes no value the desktop refuses
# and refuses none it takes. Java's own parsers are wider: Integer.parseInt
# and Long.parseLong take the digits of every script (Arabic-Indic,
# full-width), Float.parseFloat takes "Infinity", "NaN", hex ("0x1p-2") and
# the suffixes f and d, and String.trim() keeps the Unicode spaces the
# desktop trims.
#   whole    an optional sign and ASCII digits, as many as there are, within
#            a long (the photo's seconds; a setting, then within an int)
#   decimal  an optional sign, ASCII digits with at most one point (one
#            digit at least), optionally an exponent: e or E, an optional
#            sign and ASCII digits; within a double, neither overflowing nor
#            so small that it reads as 0 (a photo's focus)
# Both first drop the blanks the desktop trims around a value. The callers
# do with a refused value what the desktop does with it.
.class public final Lcom/lumra/glimset/Numbers;
.super Ljava/lang/Object;


# Whether c is a blank the desktop trims around a value: tab to carriage
# return, space, U+0085 and the Unicode spaces (also the no-break ones).
.method static blank(C)Z
    .locals 1
    const/16 v0, 0x20
    if-eq p0, v0, :yes
    const/16 v0, 0x85
    if-eq p0, v0, :yes
    const/16 v0, 0x9
    if-lt p0, v0, :no
    const/16 v0, 0xd
    if-le p0, v0, :yes
    invoke-static {p0}, Ljava/lang/Character;->isSpaceChar(C)Z
    move-result v0
    return v0
    :yes
    const/4 v0, 0x1
    return v0
    :no
    const/4 v0, 0x0
    return v0
.end method


# text without the blanks around it; null stays null.
.method public static trimmed(Ljava/lang/String;)Ljava/lang/String;
    .locals 3
    # v0 start, v1 end, v2 scratch
    if-nez p0, :text
    return-object p0
    :text
    const/4 v0, 0x0
    invoke-virtual {p0}, Ljava/lang/String;->length()I
    move-result v1
    :front
    if-ge v0, v1, :back
    invoke-virtual {p0, v0}, Ljava/lang/String;->charAt(I)C
    move-result v2
    invoke-static {v2}, Lcom/lumra/glimset/Numbers;->blank(C)Z
    move-result v2
    if-eqz v2, :back
    add-int/lit8 v0, v0, 0x1
    goto :front
    :back
    if-le v1, v0, :cut
    add-int/lit8 v2, v1, -0x1
    invoke-virtual {p0, v2}, Ljava/lang/String;->charAt(I)C
    move-result v2
    invoke-static {v2}, Lcom/lumra/glimset/Numbers;->blank(C)Z
    move-result v2
    if-eqz v2, :cut
    add-int/lit8 v1, v1, -0x1
    goto :back
    :cut
    invoke-virtual {p0, v0, v1}, Ljava/lang/String;->substring(II)Ljava/lang/String;
    move-result-object p0
    return-object p0
.end method


# text (null for none) as a whole number by the rules above;
# Long.MIN_VALUE when it is none.
.method public static whole(Ljava/lang/String;)J
    .locals 11
    # v0 the text, v1 position, v2 length, v3 the character, then its
    # digit, v4 negative, v5-v6 the value, v7-v8 v9-v10 scratch
    invoke-static {p0}, Lcom/lumra/glimset/Numbers;->trimmed(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0
    if-eqz v0, :refused
    invoke-virtual {v0}, Ljava/lang/String;->length()I
    move-result v2
    if-eqz v2, :refused
    const/4 v1, 0x0
    const/4 v4, 0x0
    invoke-virtual {v0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v3
    const/16 v7, 0x2b    # '+'
    if-eq v3, v7, :signed
    const/16 v7, 0x2d    # '-'
    if-ne v3, v7, :digits
    const/4 v4, 0x1
    :signed
    add-int/lit8 v1, v1, 0x1
    if-ge v1, v2, :refused    # a sign alone
    :digits
    const-wide/16 v5, 0x0
    :digit
    if-ge v1, v2, :read
    invoke-virtual {v0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v3
    add-int/lit8 v3, v3, -0x30
    if-ltz v3, :refused
    const/16 v7, 0x9
    if-gt v3, v7, :refused
    # value * 10 + digit stays within a long: value <= (MAX - digit) / 10
    int-to-long v9, v3
    const-wide v7, 0x7fffffffffffffffL
    sub-long/2addr v7, v9
    const-wide/16 v9, 0xa
    div-long/2addr v7, v9
    cmp-long v7, v5, v7
    if-gtz v7, :refused
    mul-long/2addr v5, v9
    int-to-long v9, v3
    add-long/2addr v5, v9
    add-int/lit8 v1, v1, 0x1
    goto :digit
    :read
    if-eqz v4, :positive
    neg-long v5, v5
    :positive
    return-wide v5
    :refused
    const-wide/high16 v5, -0x8000000000000000L
    return-wide v5
.end method


# text (null for none) as a number by the rules above; NaN when it is none.
.method public static decimal(Ljava/lang/String;)D
    .locals 9
    # v0 the text, v1 position, v2 length, v3 the character, then its
    # digit, v4 a digit seen, v5 a digit other than 0 seen, v6 the point
    # seen, v7-v8 the value, before that scratch
    invoke-static {p0}, Lcom/lumra/glimset/Numbers;->trimmed(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0
    if-eqz v0, :refused
    invoke-virtual {v0}, Ljava/lang/String;->length()I
    move-result v2
    if-eqz v2, :refused
    const/4 v1, 0x0
    const/4 v4, 0x0
    const/4 v5, 0x0
    const/4 v6, 0x0
    invoke-virtual {v0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v3
    const/16 v7, 0x2b    # '+'
    if-eq v3, v7, :signed
    const/16 v7, 0x2d    # '-'
    if-ne v3, v7, :mantissa
    :signed
    add-int/lit8 v1, v1, 0x1

    :mantissa
    if-ge v1, v2, :mantissa_read
    invoke-virtual {v0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v3
    const/16 v7, 0x2e    # '.'
    if-ne v3, v7, :not_point
    if-nez v6, :refused    # a second point
    const/4 v6, 0x1
    goto :mantissa_next
    :not_point
    add-int/lit8 v3, v3, -0x30
    if-ltz v3, :mantissa_read
    const/16 v7, 0x9
    if-gt v3, v7, :mantissa_read
    const/4 v4, 0x1
    if-eqz v3, :mantissa_next
    const/4 v5, 0x1
    :mantissa_next
    add-int/lit8 v1, v1, 0x1
    goto :mantissa

    :mantissa_read
    if-eqz v4, :refused
    if-ge v1, v2, :convert
    # the exponent, all that may follow
    invoke-virtual {v0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v3
    or-int/lit8 v3, v3, 0x20    # 'E' as 'e'
    const/16 v7, 0x65    # 'e'
    if-ne v3, v7, :refused
    add-int/lit8 v1, v1, 0x1
    if-ge v1, v2, :refused
    invoke-virtual {v0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v3
    const/16 v7, 0x2b    # '+'
    if-eq v3, v7, :exponent_signed
    const/16 v7, 0x2d    # '-'
    if-ne v3, v7, :exponent
    :exponent_signed
    add-int/lit8 v1, v1, 0x1
    if-ge v1, v2, :refused
    :exponent
    invoke-virtual {v0, v1}, Ljava/lang/String;->charAt(I)C
    move-result v3
    add-int/lit8 v3, v3, -0x30
    if-ltz v3, :refused
    const/16 v7, 0x9
    if-gt v3, v7, :refused
    add-int/lit8 v1, v1, 0x1
    if-lt v1, v2, :exponent

    :convert
    # What is left is of the form Double.parseDouble reads exactly.
    invoke-static {v0}, Ljava/lang/Double;->parseDouble(Ljava/lang/String;)D
    move-result-wide v7
    invoke-static {v7, v8}, Ljava/lang/Double;->isInfinite(D)Z
    move-result v3
    if-nez v3, :refused
    if-eqz v5, :value
    # digits other than 0 that read as 0: too small for a double
    const-wide/16 v3, 0x0
    cmpl-double v3, v7, v3
    if-eqz v3, :refused
    :value
    return-wide v7
    :refused
    const-wide v7, 0x7ff8000000000000L    # NaN
    return-wide v7
.end method
