package android.content;

import java.util.ArrayList;

public class IntentFilter {
    private final ArrayList<String> mActions = new ArrayList<>();

    public IntentFilter(String action) {
        mActions.add(action);
    }

    public final int countActions() {
        return mActions.size();
    }

    public final String getAction(int index) {
        return mActions.get(index);
    }

    public final boolean hasAction(String action) {
        return action != null && mActions.contains(action);
    }
}
