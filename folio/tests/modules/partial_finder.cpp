// A finder that lacks one of its four exports (getTextItem).
extern "C" __attribute__((visibility("default"))) void setKeyText(int, const char**) {}
extern "C" __attribute__((visibility("default"))) void setFileName(const char*) {}
extern "C" __attribute__((visibility("default"))) int dosearch() { return 0; }
