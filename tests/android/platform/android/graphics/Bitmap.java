package android.graphics;

public final class Bitmap {
    private final int mWidth;
    private final int mHeight;
    private final int mColor;
    private boolean mRecycled;

    // Made only by BitmapFactory here; every one is counted while it lives.
    // The test's photos are of one colour.
    Bitmap(int width, int height, int color) {
        mWidth = width;
        mHeight = height;
        mColor = color;
        lumra.quillora.tests.wallpaper.World.bitmapCreated(this);
    }

    public int getPixel(int x, int y) {
        if (mRecycled) {
            throw new IllegalStateException("Can't call getPixel() on a recycled bitmap");
        }
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
            throw new IllegalArgumentException("x and y must be inside the bitmap");
        }
        return mColor;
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
            lumra.quillora.tests.wallpaper.World.bitmapRecycled(this);
        }
    }

    public boolean isRecycled() {
        return mRecycled;
    }
}
