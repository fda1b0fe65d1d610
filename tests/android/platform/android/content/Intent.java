package android.content;

public class Intent {
    public static final String ACTION_SCREEN_ON = "android.intent.action.SCREEN_ON";
    public static final String ACTION_SCREEN_OFF = "android.intent.action.SCREEN_OFF";

    private final String mAction;

    public Intent(String action) {
        mAction = action;
    }

    public String getAction() {
        return mAction;
    }
}
