// What the web backend (web.cpp) takes from the page: emscripten's JS library for it.
// The two waits sleep through ASYNCIFY; the page (page.js, the global VgaPage) wakes them.
mergeInto(LibraryManager.library, {
  web_sleep_until: function(page_ms) {
    return Asyncify.handleSleep(function(wake_up) { VgaPage.sleepUntil(page_ms, wake_up); });
  },
  web_wait_for_input: function() {
    return Asyncify.handleSleep(function(wake_up) { VgaPage.waitForInput(wake_up); });
  },
  web_video_mode_changed: function(mode) { VgaPage.videoModeChanged(mode); },
  web_program_ended: function(exit_code) { VgaPage.programEnded(exit_code); },
  web_time_of_day: function() { return VgaPage.timeOfDay() >>> 0; },
});
