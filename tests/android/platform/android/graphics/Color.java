package android.graphics;

import android.os.Build;

/** The colour object of API 26: here always sRGB, kept as its ARGB value. */
public class Color {
    private final int mArgb;

    private Color(int argb) {
        mArgb = argb;
    }

    public static Color valueOf(int color) {
        Build.VERSION.require(26, "android.graphics.Color.valueOf(I)", false);
        return new Color(color);
    }

    public int toArgb() {
        Build.VERSION.require(26, "android.graphics.Color.toArgb()", false);
        return mArgb;
    }

    @Override
    public boolean equals(Object o) {
        return o instanceof Color && ((Color) o).mArgb == mArgb;
    }

    @Override
    public int hashCode() {
        return mArgb;
    }

    @Override
    public String toString() {
        return String.format("Color(#%08x)", mArgb);
    }
}
