//! Runs the driver as build.rs does, so tests can see its output and exit.

fn main() {
    korvo_build_driver::driver::main();
}
