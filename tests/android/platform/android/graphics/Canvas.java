package android.graphics;

import java.awt.AlphaComposite;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.Shape;
import java.awt.geom.AffineTransform;
import java.awt.geom.Rectangle2D;
import java.awt.image.BufferedImage;
import java.util.ArrayDeque;
import java.util.Deque;

/**
 * A canvas that paints into pixels (Java 2D, headless) as the platform's
 * software canvas does: source-over blending, bitmaps placed at fractional
 * positions and filtered when the paint says so, clips that save and
 * restore. One made without pixels (the test's recording frames that need
 * none) only checks its arguments.
 */
public class Canvas {
    private final BufferedImage mPixels;
    private final Graphics2D mGraphics;
    private final Deque<Shape> mSaved = new ArrayDeque<>();

    public Canvas() {
        mPixels = null;
        mGraphics = null;
    }

    public Canvas(Bitmap bitmap) {
        this(bitmap.image());
    }

    /** A canvas on these pixels, or null for none. */
    protected Canvas(BufferedImage pixels) {
        mPixels = pixels;
        mGraphics = pixels == null ? null : pixels.createGraphics();
    }

    public int getWidth() {
        return mPixels == null ? 0 : mPixels.getWidth();
    }

    public int getHeight() {
        return mPixels == null ? 0 : mPixels.getHeight();
    }

    /** Its pixels (ARGB), or null for a canvas that paints none. */
    protected BufferedImage pixels() {
        return mPixels;
    }

    public int save() {
        if (mGraphics != null) {
            mSaved.push(mGraphics.getClip() == null ? new Rectangle2D.Float(0, 0, getWidth(), getHeight())
                                                   : mGraphics.getClip());
        } else {
            mSaved.push(new Rectangle2D.Float());
        }
        return mSaved.size();
    }

    public void restore() {
        if (mSaved.isEmpty()) {
            throw new IllegalStateException("Underflow in restore - more restores than saves");
        }
        Shape clip = mSaved.pop();
        if (mGraphics != null) {
            mGraphics.setClip(clip);
        }
    }

    public int getSaveCount() {
        return mSaved.size() + 1;
    }

    public boolean clipRect(RectF rect) {
        return clipRect(rect.left, rect.top, rect.right, rect.bottom);
    }

    public boolean clipRect(float left, float top, float right, float bottom) {
        if (mGraphics == null) {
            return right > left && bottom > top;
        }
        // Whole pixels, as the platform's clip without anti-aliasing.
        int l = Math.round(left);
        int t = Math.round(top);
        mGraphics.clip(new Rectangle2D.Float(l, t, Math.round(right) - l, Math.round(bottom) - t));
        return !mGraphics.getClipBounds().isEmpty();
    }

    /** Fills the clip with color, blended over what is there. */
    public void drawColor(int color) {
        if (mGraphics == null) {
            return;
        }
        mGraphics.setComposite(AlphaComposite.SrcOver);
        mGraphics.setColor(new java.awt.Color(color, true));
        mGraphics.fill(new Rectangle2D.Float(0, 0, getWidth(), getHeight()));
    }

    public void drawBitmap(Bitmap bitmap, Rect src, RectF dst, Paint paint) {
        if (bitmap.isRecycled()) {
            throw new RuntimeException("Canvas: trying to use a recycled bitmap " + bitmap);
        }
        if (src != null) {
            throw new UnsupportedOperationException("the stand-in draws whole bitmaps only");
        }
        if (mGraphics == null) {
            return;
        }
        int alpha = paint == null ? 255 : paint.getAlpha();
        mGraphics.setComposite(AlphaComposite.getInstance(AlphaComposite.SRC_OVER, alpha / 255f));
        boolean filter = paint != null && (paint.getFlags() & Paint.FILTER_BITMAP_FLAG) != 0;
        mGraphics.setRenderingHint(RenderingHints.KEY_INTERPOLATION, filter
                        ? RenderingHints.VALUE_INTERPOLATION_BILINEAR
                        : RenderingHints.VALUE_INTERPOLATION_NEAREST_NEIGHBOR);
        Integer plain = bitmap.plainColor();
        if (plain != null) {
            // A photo of one colour: the same pixels as its image, without making one.
            mGraphics.setColor(new java.awt.Color(plain, true));
            mGraphics.fill(new Rectangle2D.Float(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top));
        } else {
            AffineTransform at = new AffineTransform((dst.right - dst.left) / bitmap.getWidth(), 0, 0,
                    (dst.bottom - dst.top) / bitmap.getHeight(), dst.left, dst.top);
            mGraphics.drawImage(bitmap.image(), at, null);
        }
        mGraphics.setComposite(AlphaComposite.SrcOver);
    }
}
