// Runs before the program's own script: under node the program's data and wasm files are found
// next to the script, whatever the working folder (a page finds them next to itself anyway).
if (typeof process == 'object' && typeof __dirname == 'string') {
  var Module = typeof Module != 'undefined' ? Module : {};
  if (!Module['locateFile']) {
    Module['locateFile'] = function(path) {
      return __dirname + '/' + path;
    };
  }
}
