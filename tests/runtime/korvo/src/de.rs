//! The deserialization half. The derive tests of that side add its traits
//! here; nothing in the Serialize half depends on this module.
