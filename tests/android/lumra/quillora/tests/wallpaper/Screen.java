package lumra.quillora.tests.wallpaper;

import android.graphics.Bitmap;
import android.graphics.Canvas;
import android.graphics.Paint;
import android.graphics.Rect;
import android.graphics.RectF;
import android.view.SurfaceHolder;
import java.awt.image.BufferedImage;
import java.util.ArrayList;
import java.util.List;

/**
 * The wallpaper's surface: each frame posted is kept, as the calls that drew
 * it; while paints is set, the last frame also keeps its pixels.
 */
final class Screen implements SurfaceHolder {
    /** One bitmap drawn: where, and how opaque. */
    static final class Layer {
        final Bitmap bitmap;
        final float left;
        final float top;
        final float right;
        final float bottom;
        final int alpha;

        Layer(Bitmap bitmap, RectF dst, int alpha) {
            this.bitmap = bitmap;
            this.left = dst.left;
            this.top = dst.top;
            this.right = dst.right;
            this.bottom = dst.bottom;
            this.alpha = alpha;
        }
    }

    static final class Frame extends Canvas {
        final int width;
        final int height;
        final long time;
        /** The photos drawn, in order. */
        final List<Layer> layers = new ArrayList<>();
        /** The scaled copies drawn (the bars' blur), in order. */
        final List<Layer> copies = new ArrayList<>();
        Integer background;
        /** Colours drawn over the photos, in order. */
        final List<Integer> overlays = new ArrayList<>();
        /** Colours drawn inside a clip (the bars' colour), in order. */
        final List<Integer> clipped = new ArrayList<>();
        private BufferedImage pixels;
        private int saved;

        Frame(int width, int height, boolean paints) {
            super(paints ? new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB) : null);
            this.width = width;
            this.height = height;
            this.time = World.now();
            this.pixels = pixels();
        }

        /** The pixel painted at x, y (ARGB); the frame must be the last one of a painting screen. */
        int pixel(int x, int y) {
            if (pixels == null) {
                throw new AssertionError("this frame kept no pixels");
            }
            return pixels.getRGB(x, y);
        }

        void dropPixels() {
            pixels = null;
        }

        @Override
        public int save() {
            saved++;
            return super.save();
        }

        @Override
        public void restore() {
            saved--;
            super.restore();
        }

        @Override
        public int getWidth() {
            return width;
        }

        @Override
        public int getHeight() {
            return height;
        }

        @Override
        public void drawColor(int color) {
            super.drawColor(color);
            if (saved > 0) {
                clipped.add(color);
            } else if (layers.isEmpty() && overlays.isEmpty()) {
                background = color;
            } else {
                overlays.add(color);
            }
        }

        @Override
        public void drawBitmap(Bitmap bitmap, Rect src, RectF dst, Paint paint) {
            if (bitmap.isRecycled()) {
                World.fault("a recycled bitmap was drawn");
            }
            super.drawBitmap(bitmap, src, dst, paint);
            (World.isCopy(bitmap) ? copies : layers).add(new Layer(bitmap, dst, paint == null ? 255 : paint.getAlpha()));
        }

        /** The photo on top, or null for a frame without photos. */
        Layer top() {
            return layers.isEmpty() ? null : layers.get(layers.size() - 1);
        }
    }

    int width;
    int height;
    boolean exists;
    /** Frames are painted into pixels, which the last frame keeps. */
    boolean paints;
    private Frame locked;
    final List<Frame> frames = new ArrayList<>();

    @Override
    public Canvas lockCanvas() {
        if (Thread.currentThread() != World.mainThread()) {
            World.fault("the surface was drawn on from another thread");
        }
        if (!exists) {
            return null;
        }
        if (locked != null) {
            World.fault("lockCanvas() while a canvas is locked");
        }
        locked = new Frame(width, height, paints);
        return locked;
    }

    @Override
    public void unlockCanvasAndPost(Canvas canvas) {
        if (canvas != locked) {
            throw new IllegalArgumentException("canvas object must be the same instance that was previously returned by lockCanvas");
        }
        if (locked.saved != 0) {
            World.fault("a frame posted with " + locked.saved + " saves not restored");
        }
        Frame before = last();
        if (before != null) {
            before.dropPixels();
        }
        frames.add(locked);
        locked = null;
    }

    Frame last() {
        return frames.isEmpty() ? null : frames.get(frames.size() - 1);
    }
}
