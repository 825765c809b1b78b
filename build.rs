//! The build lives in `cxx_build/driver.rs`, where its tests can reach it.

#[path = "cxx_build/driver.rs"]
mod driver;

fn main() {
    driver::main();
}
