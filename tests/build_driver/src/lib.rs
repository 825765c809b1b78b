//! The build script's driver, reached the way build.rs reaches it.

#[path = "../../../cxx_build/driver.rs"]
pub mod driver;
