package android.app;

import android.graphics.Bitmap;
import android.graphics.Color;
import android.os.Build;

/**
 * API 27. The stand-in's photos are of one colour: fromBitmap gives that
 * colour as the primary one (and records where it was asked).
 */
public final class WallpaperColors {
    private final Color mPrimary;
    private final Color mSecondary;
    private final Color mTertiary;

    public WallpaperColors(Color primaryColor, Color secondaryColor, Color tertiaryColor) {
        Build.VERSION.require(27, "android.app.WallpaperColors", true);
        if (primaryColor == null) {
            throw new IllegalArgumentException("Primary color should never be null.");
        }
        mPrimary = primaryColor;
        mSecondary = secondaryColor;
        mTertiary = tertiaryColor;
    }

    public static WallpaperColors fromBitmap(Bitmap bitmap) {
        Build.VERSION.require(27, "android.app.WallpaperColors", true);
        if (bitmap == null) {
            throw new IllegalArgumentException("Bitmap can't be null");
        }
        lumra.quillora.tests.wallpaper.World.colorsExtracted(bitmap);
        // getPixel fails on a recycled bitmap, as the platform's sampling does.
        int pixel = bitmap.getPixel(0, 0);
        return new WallpaperColors(Color.valueOf(pixel), null, null);
    }

    public Color getPrimaryColor() {
        return mPrimary;
    }

    public Color getSecondaryColor() {
        return mSecondary;
    }

    public Color getTertiaryColor() {
        return mTertiary;
    }
}
