package android.graphics;

public class Paint {
    private final int mFlags;
    private int mAlpha = 255;

    public Paint(int flags) {
        mFlags = flags;
    }

    public void setAlpha(int a) {
        mAlpha = a & 0xFF;
    }

    public int getAlpha() {
        return mAlpha;
    }
}
