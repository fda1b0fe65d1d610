package android.os;

public final class Bundle {
    public Bundle() {
    }
}
