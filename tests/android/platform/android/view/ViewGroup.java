package android.view;

import android.content.Context;
import java.util.ArrayList;

public abstract class ViewGroup extends View {
    private final ArrayList<View> mChildren = new ArrayList<>();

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
