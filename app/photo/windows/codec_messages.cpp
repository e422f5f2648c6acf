// Nothing here on Windows: the Windows Imaging Component reports through its return values
// only, so the WIC decoder and encoder have no codec messages to listen to, and the Qt
// listener beside this folder is left out of the Windows build.
