package android.app;

import android.os.Bundle;
import android.view.ContextThemeWrapper;
import android.view.View;

public class Activity extends ContextThemeWrapper {
    private View mContentView;

    public Activity() {
    }

    protected void onCreate(Bundle savedInstanceState) {
    }

    public void setContentView(View view) {
        mContentView = view;
    }

    public <T extends View> T findViewById(int id) {
        return mContentView == null ? null : mContentView.findViewById(id);
    }
}
