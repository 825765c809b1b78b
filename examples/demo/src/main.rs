//! Derives both traits on a few items, prints what they serialize to (the
//! event list of the test data format) and reads each back from its events.

use korvo_check::{events, read};
use korvo_derive::{Deserialize, Serialize};
use std::fmt::Debug;

#[derive(Serialize, Deserialize, Debug)]
#[korvo(rename_all = "camelCase")]
struct Order {
    order_id: u64,
    #[korvo(skip_serializing_if = "Option::is_none")]
    note: Option<String>,
    lines: Vec<Line>,
}

#[derive(Serialize, Deserialize, Debug)]
struct Line(String, u32);

#[derive(Serialize, Deserialize, Debug)]
enum External {
    Placed { order: u64 },
    Cancelled,
}

#[derive(Serialize, Deserialize, Debug)]
#[korvo(tag = "kind")]
enum Internal {
    Placed { order: u64 },
    Cancelled,
}

#[derive(Serialize, Deserialize, Debug)]
#[korvo(tag = "kind", content = "data")]
enum Adjacent {
    Placed(u64),
    Cancelled,
}

#[derive(Serialize, Deserialize, Debug)]
#[korvo(untagged)]
enum Untagged {
    Placed { order: u64 },
    Cancelled,
}

fn show<T: korvo::Serialize + korvo::Deserialize<'static> + Debug>(what: &str, value: &T) {
    match events(value) {
        Ok(list) => {
            println!("{}: {:?}", what, list);
            // The reader borrows from its input for as long as the value lives.
            let list: &'static [korvo_check::Event] = Box::leak(list.into_boxed_slice());
            match read::<T>(list) {
                Ok(back) => println!("  read back: {:?}", back),
                Err(error) => println!("  read back failed: {}", error),
            }
        }
        Err((list, error)) => println!("{}: {:?} then error `{}`", what, list, error),
    }
}

fn main() {
    let order = Order {
        order_id: 7,
        note: None,
        lines: vec![Line("tea".into(), 2)],
    };
    show("struct", &order);
    show("externally tagged", &External::Placed { order: 7 });
    show("externally tagged unit", &External::Cancelled);
    show("internally tagged", &Internal::Placed { order: 7 });
    show("internally tagged unit", &Internal::Cancelled);
    show("adjacently tagged", &Adjacent::Placed(7));
    show("adjacently tagged unit", &Adjacent::Cancelled);
    show("untagged", &Untagged::Placed { order: 7 });
    show("untagged unit", &Untagged::Cancelled);
}
