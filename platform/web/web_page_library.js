// The page side of web_page.h: the calls the browser build makes into its page. The page
// (index.html) defines Module.showMessage, Module.onFrame and Module.onEnd.
mergeInto(LibraryManager.library, {
  $webPage: { keepFrames: false },

  web_create_context__deps: ['$Browser', '$webPage'],
  web_create_context: function() {
    // Smooth edges where the browser offers them; a still, compared with the frame tool's
    // picture, without.
    var attributes = { alpha: false, depth: true, stencil: true, antialias: !webPage.keepFrames,
                       preserveDrawingBuffer: webPage.keepFrames };
    var context = null;
    try {
      context = Browser.createContext(Module['canvas'], true, true, attributes);
    } catch (e) {
      context = null;
    }
    return context ? 1 : 0;
  },

  web_keep_frames__deps: ['$webPage'],
  web_keep_frames: function(keep) { webPage.keepFrames = !!keep; },

  web_show_message: function(caption, text) {
    if (Module['showMessage']) Module['showMessage'](UTF8ToString(caption), UTF8ToString(text));
  },

  web_frame_drawn: function(t) {
    if (Module['onFrame']) Module['onFrame'](t);
  },

  web_demo_ended: function() {
    if (Module['onEnd']) Module['onEnd']();
  },
});
