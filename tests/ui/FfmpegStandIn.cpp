// Stands in for ffmpeg.exe in the window tests whose clips are not real
// videos: it joins nothing and succeeds, so that the script goes on to its
// clean-up line instead of stopping at "pause".
int main() { return 0; }
