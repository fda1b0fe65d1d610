package lumra.quillora.tests.wallpaper;

import java.util.ArrayList;

/**
 * A looper's messages. The main looper's queue is run by the test (World),
 * on the test's thread and clock; any other queue runs its messages on its
 * own thread in the order of their times as they come.
 */
public final class Queue {
    private static final class Message {
        final long when;
        final long seq;
        final Object handler;
        final Runnable callback;

        Message(long when, long seq, Object handler, Runnable callback) {
            this.when = when;
            this.seq = seq;
            this.handler = handler;
            this.callback = callback;
        }
    }

    private final Thread thread;
    private final ArrayList<Message> messages = new ArrayList<>();
    private long seq;
    private boolean quitting;
    private boolean running;

    public Queue(Thread thread) {
        this.thread = thread;
        World.queueMade(this);
    }

    public Thread thread() {
        return thread;
    }

    public synchronized boolean enqueue(Object handler, Runnable callback, long when) {
        if (quitting) {
            return false;
        }
        messages.add(new Message(when, seq++, handler, callback));
        notifyAll();
        return true;
    }

    public synchronized void remove(Object handler, Runnable callback) {
        messages.removeIf(m -> (handler == null || m.handler == handler) && (callback == null || m.callback == callback));
    }

    public synchronized void quit() {
        quitting = true;
        messages.clear();
        notifyAll();
    }

    private Message first(long until) {
        Message best = null;
        for (Message m : messages) {
            if (m.when <= until && (best == null || m.when < best.when || (m.when == best.when && m.seq < best.seq))) {
                best = m;
            }
        }
        return best;
    }

    /** The main queue: removes and returns the first message due at time until, or null. */
    synchronized Runnable takeDue(long until, long[] when) {
        Message m = first(until);
        if (m == null) {
            return null;
        }
        messages.remove(m);
        when[0] = m.when;
        return m.callback;
    }

    synchronized int pending() {
        return messages.size();
    }

    /** Another looper's thread. An exception ends the thread, as it would end the app. */
    public void loop() {
        while (true) {
            Message m;
            synchronized (this) {
                while (!quitting && messages.isEmpty()) {
                    try {
                        wait();
                    } catch (InterruptedException e) {
                        return;
                    }
                }
                if (quitting) {
                    return;
                }
                m = first(Long.MAX_VALUE);
                messages.remove(m);
                running = true;
            }
            try {
                m.callback.run();
            } catch (Throwable t) {
                World.fault("uncaught on thread " + thread.getName() + ": " + t);
                synchronized (this) {
                    quitting = true;
                }
            } finally {
                synchronized (this) {
                    running = false;
                    notifyAll();
                }
            }
        }
    }

    /** Waits until nothing is queued or running, or until the thread is held in a decode; false on time-out. */
    synchronized boolean awaitIdle(long timeoutMs) {
        long end = System.currentTimeMillis() + timeoutMs;
        while ((running || (!messages.isEmpty() && !quitting)) && !World.isHeld(thread)) {
            long left = end - System.currentTimeMillis();
            if (left <= 0) {
                return false;
            }
            try {
                wait(Math.min(left, 20));
            } catch (InterruptedException e) {
                return false;
            }
        }
        return true;
    }
}
