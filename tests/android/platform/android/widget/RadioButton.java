package android.widget;

import android.content.Context;

public class RadioButton extends CompoundButton {
    public RadioButton(Context context) {
        super(context);
    }

    @Override
    public void toggle() {
        // A radio button is not unchecked by a click.
        if (!isChecked()) {
            super.toggle();
        }
    }
}
