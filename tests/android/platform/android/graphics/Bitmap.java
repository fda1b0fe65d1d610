package android.graphics;

import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;

/**
 * A bitmap with real pixels (a BufferedImage), or of one colour for the
 * test's photos of a size only, which get pixels only when they are drawn
 * on a painting canvas or scaled. Every one is counted while it lives: those
 * BitmapFactory makes as photos, those createScaledBitmap makes as copies.
 */
public final class Bitmap {
    private final int mWidth;
    private final int mHeight;
    private final int mColor;
    private BufferedImage mImage;
    private boolean mRecycled;

    /** A photo of one colour. */
    Bitmap(int width, int height, int color) {
        mWidth = width;
        mHeight = height;
        mColor = color;
        lumra.quillora.tests.wallpaper.World.bitmapCreated(this);
    }

    /** A decoded photo. */
    Bitmap(BufferedImage image) {
        this(image, null);
    }

    private Bitmap(BufferedImage image, Bitmap source) {
        mWidth = image.getWidth();
        mHeight = image.getHeight();
        mColor = 0;
        mImage = image;
        if (source == null) {
            lumra.quillora.tests.wallpaper.World.bitmapCreated(this);
        } else {
            lumra.quillora.tests.wallpaper.World.copyCreated(this, source);
        }
    }

    /**
     * As the platform: the source itself when the size is the same, else a
     * new bitmap scaled to it, bilinear when filter is set (so a half is the
     * mean of four pixels).
     */
    public static Bitmap createScaledBitmap(Bitmap src, int dstWidth, int dstHeight, boolean filter) {
        if (dstWidth <= 0 || dstHeight <= 0) {
            throw new IllegalArgumentException("width and height must be > 0");
        }
        if (dstWidth == src.mWidth && dstHeight == src.mHeight) {
            return src;
        }
        BufferedImage scaled = new BufferedImage(dstWidth, dstHeight, BufferedImage.TYPE_INT_ARGB);
        Graphics2D g = scaled.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_INTERPOLATION, filter ? RenderingHints.VALUE_INTERPOLATION_BILINEAR
                                                                     : RenderingHints.VALUE_INTERPOLATION_NEAREST_NEIGHBOR);
        g.drawImage(src.image(), 0, 0, dstWidth, dstHeight, null);
        g.dispose();
        return new Bitmap(scaled, src);
    }

    /** Its pixels, made for a photo of one colour when first asked for. */
    BufferedImage image() {
        if (mRecycled) {
            throw new IllegalStateException("Can't use a recycled bitmap");
        }
        if (mImage == null) {
            mImage = new BufferedImage(mWidth, mHeight, BufferedImage.TYPE_INT_ARGB);
            Graphics2D g = mImage.createGraphics();
            g.setColor(new java.awt.Color(mColor, true));
            g.fillRect(0, 0, mWidth, mHeight);
            g.dispose();
        }
        return mImage;
    }

    /** The colour of a photo of one colour that has no pixels yet, else null. */
    Integer plainColor() {
        return mImage == null ? mColor : null;
    }

    public int getPixel(int x, int y) {
        if (mRecycled) {
            throw new IllegalStateException("Can't call getPixel() on a recycled bitmap");
        }
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
            throw new IllegalArgumentException("x and y must be inside the bitmap");
        }
        return mImage == null ? mColor : mImage.getRGB(x, y);
    }

    public int getWidth() {
        return mWidth;
    }

    public int getHeight() {
        return mHeight;
    }

    public void recycle() {
        if (!mRecycled) {
            mRecycled = true;
            mImage = null;
            lumra.quillora.tests.wallpaper.World.bitmapRecycled(this);
        }
    }

    public boolean isRecycled() {
        return mRecycled;
    }
}
