package android.graphics;

public class Paint {
    public static final int FILTER_BITMAP_FLAG = 2;

    private final int mFlags;
    private int mAlpha = 255;

    public Paint(int flags) {
        mFlags = flags;
    }

    public int getFlags() {
        return mFlags;
    }

    public void setAlpha(int a) {
        mAlpha = a & 0xFF;
    }

    public int getAlpha() {
        return mAlpha;
    }
}
