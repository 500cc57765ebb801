#pragma once
// One SETUP.EXE at a time on a PC, wherever each copy was started from: two installs or
// restores of the same folder at once would each take the other's half-done work for the
// user's files (the backup would archive the running install's files over the earlier
// release).
namespace vantrim::app {

// Holds the installer's named mutex while it lives.
class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another SETUP.EXE holds the mutex.
    bool first() const { return first_; }

private:
    void* mutex_ = nullptr;
    bool first_ = true;
};

// For a second start: brings the first SETUP.EXE's window to the front (restored when
// minimised, its open dialog in front of it), waiting a few seconds for the window of one
// that is just starting. When it is not to be found (another user's, on the same PC), says so
// in a message box. Returns the program's exit code.
int showFirstInstance();

} // namespace vantrim::app
