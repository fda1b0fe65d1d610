package android.view;

import android.content.Context;

public class View {
    public static final int NO_ID = -1;

    public interface OnApplyWindowInsetsListener {
        WindowInsets onApplyWindowInsets(View v, WindowInsets insets);
    }

    private final Context mContext;
    ViewGroup mParent;
    private int mID = NO_ID;
    private int mPaddingLeft;
    private int mPaddingTop;
    private int mPaddingRight;
    private int mPaddingBottom;
    private OnApplyWindowInsetsListener mOnApplyWindowInsetsListener;

    public View(Context context) {
        mContext = context;
    }

    public void setId(int id) {
        mID = id;
    }

    public int getId() {
        return mID;
    }

    public void setPadding(int left, int top, int right, int bottom) {
        mPaddingLeft = left;
        mPaddingTop = top;
        mPaddingRight = right;
        mPaddingBottom = bottom;
    }

    public int getPaddingLeft() {
        return mPaddingLeft;
    }

    public int getPaddingTop() {
        return mPaddingTop;
    }

    public int getPaddingRight() {
        return mPaddingRight;
    }

    public int getPaddingBottom() {
        return mPaddingBottom;
    }

    public void setOnApplyWindowInsetsListener(OnApplyWindowInsetsListener listener) {
        mOnApplyWindowInsetsListener = listener;
    }

    /** A view that does not fit system windows (the default) leaves them alone. */
    public WindowInsets onApplyWindowInsets(WindowInsets insets) {
        return insets;
    }

    /** The listener, when set, is asked instead of onApplyWindowInsets. */
    public WindowInsets dispatchApplyWindowInsets(WindowInsets insets) {
        if (mOnApplyWindowInsetsListener != null) {
            return mOnApplyWindowInsetsListener.onApplyWindowInsets(this, insets);
        }
        return onApplyWindowInsets(insets);
    }

    public final ViewGroup getParent() {
        return mParent;
    }

    public final <T extends View> T findViewById(int id) {
        if (id == NO_ID) {
            return null;
        }
        return findViewTraversal(id);
    }

    @SuppressWarnings("unchecked")
    <T extends View> T findViewTraversal(int id) {
        return id == mID ? (T) this : null;
    }

    public boolean performClick() {
        return false;
    }
}
