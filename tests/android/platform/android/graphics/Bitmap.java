package android.graphics;

public final class Bitmap {
    private final int mWidth;
    private final int mHeight;
    private boolean mRecycled;

    // Made only by BitmapFactory here; every one is counted while it lives.
    Bitmap(int width, int height) {
        mWidth = width;
        mHeight = height;
        lumra.quillora.tests.wallpaper.World.bitmapCreated(this);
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
