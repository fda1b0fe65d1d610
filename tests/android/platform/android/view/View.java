package android.view;

import android.content.Context;

public class View {
    public static final int NO_ID = -1;

    private final Context mContext;
    ViewGroup mParent;
    private int mID = NO_ID;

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
