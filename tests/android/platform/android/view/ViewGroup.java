package android.view;

import android.content.Context;
import java.util.ArrayList;

public abstract class ViewGroup extends View {
    private final ArrayList<View> mChildren = new ArrayList<>();
    private boolean mClipToPadding = true;

    public ViewGroup(Context context) {
        super(context);
    }

    public void addView(View child) {
        if (child.mParent != null) {
            throw new IllegalStateException("The specified child already has a parent.");
        }
        child.mParent = this;
        mChildren.add(child);
    }

    public void setClipToPadding(boolean clipToPadding) {
        mClipToPadding = clipToPadding;
    }

    public boolean getClipToPadding() {
        return mClipToPadding;
    }

    /** The group's own listener first, then the children with what is left. */
    @Override
    public WindowInsets dispatchApplyWindowInsets(WindowInsets insets) {
        WindowInsets result = super.dispatchApplyWindowInsets(insets);
        if (!result.isConsumed()) {
            for (View child : mChildren) {
                child.dispatchApplyWindowInsets(result);
            }
        }
        return result;
    }

    public int getChildCount() {
        return mChildren.size();
    }

    public View getChildAt(int index) {
        return index < 0 || index >= mChildren.size() ? null : mChildren.get(index);
    }

    @Override
    <T extends View> T findViewTraversal(int id) {
        T found = super.findViewTraversal(id);
        for (int i = 0; found == null && i < mChildren.size(); ++i) {
            found = mChildren.get(i).findViewById(id);
        }
        return found;
    }
}
