// The unit that compiles a tier's precompiled header (cmake/Velnor.cmake).
