// The shell library; its windows arrive with the start-up.
const char* QXShellVersion() { return "1.0"; }
