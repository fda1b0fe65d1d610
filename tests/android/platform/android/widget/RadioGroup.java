package android.widget;

import android.content.Context;
import android.view.View;

/** At most one of its radio buttons is checked; a click on one checks it and tells the listener. */
public class RadioGroup extends LinearLayout {
    public interface OnCheckedChangeListener {
        void onCheckedChanged(RadioGroup group, int checkedId);
    }

    private int mCheckedId = View.NO_ID;
    private boolean mProtectFromCheckedChange;
    private OnCheckedChangeListener mOnCheckedChangeListener;
    private final CompoundButton.OnCheckedChangeListener mChildListener = (button, checked) -> {
        if (mProtectFromCheckedChange) {
            return;
        }
        mProtectFromCheckedChange = true;
        if (mCheckedId != View.NO_ID) {
            setCheckedStateForView(mCheckedId, false);
        }
        mProtectFromCheckedChange = false;
        setCheckedId(button.getId());
    };

    public RadioGroup(Context context) {
        super(context);
        setOrientation(VERTICAL);
    }

    @Override
    public void addView(View child) {
        if (child instanceof RadioButton) {
            RadioButton button = (RadioButton) child;
            if (button.isChecked()) {
                mProtectFromCheckedChange = true;
                if (mCheckedId != View.NO_ID) {
                    setCheckedStateForView(mCheckedId, false);
                }
                mProtectFromCheckedChange = false;
                setCheckedId(button.getId());
            }
            button.mOnCheckedChangeWidgetListener = mChildListener;
        }
        super.addView(child);
    }

    public void check(int id) {
        if (id != View.NO_ID && id == mCheckedId) {
            return;
        }
        if (mCheckedId != View.NO_ID) {
            setCheckedStateForView(mCheckedId, false);
        }
        if (id != View.NO_ID) {
            setCheckedStateForView(id, true);
        }
        setCheckedId(id);
    }

    public int getCheckedRadioButtonId() {
        return mCheckedId;
    }

    public void setOnCheckedChangeListener(OnCheckedChangeListener listener) {
        mOnCheckedChangeListener = listener;
    }

    private void setCheckedId(int id) {
        mCheckedId = id;
        if (mOnCheckedChangeListener != null) {
            mOnCheckedChangeListener.onCheckedChanged(this, mCheckedId);
        }
    }

    private void setCheckedStateForView(int viewId, boolean checked) {
        View checkedView = findViewById(viewId);
        if (checkedView instanceof RadioButton) {
            mProtectFromCheckedChange = true;
            ((RadioButton) checkedView).setChecked(checked);
            mProtectFromCheckedChange = false;
        }
    }
}
