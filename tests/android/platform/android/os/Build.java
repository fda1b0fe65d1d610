package android.os;

public class Build {
    public static class VERSION {
        /**
         * The running phone's API level. Final on the platform (read from the
         * system at start); the test sets it for each run. The stand-ins of
         * newer classes and methods fail as an older platform would: with
         * NoClassDefFoundError or NoSuchMethodError.
         */
        public static int SDK_INT = 35;

        /** Throws what a platform below level throws for an API of that level. */
        public static void require(int level, String what, boolean isClass) {
            if (SDK_INT < level) {
                if (isClass) {
                    throw new NoClassDefFoundError(what);
                }
                throw new NoSuchMethodError(what);
            }
        }
    }
}
