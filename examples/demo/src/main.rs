//! A small program that derives both traits on a few items.

use korvo_derive::{Deserialize, Serialize};

#[derive(Serialize, Deserialize, Debug)]
#[korvo(rename_all = "camelCase")]
struct Order {
    order_id: u64,
    #[korvo(default)]
    note: Option<String>,
    lines: Vec<Line>,
}

#[derive(Serialize, Deserialize, Debug)]
struct Line(String, u32);

#[derive(Serialize, Deserialize, Debug)]
#[korvo(tag = "kind")]
enum Event {
    Placed { order: u64 },
    Cancelled,
}

fn main() {
    let order = Order {
        order_id: 7,
        note: None,
        lines: vec![Line("tea".into(), 2)],
    };
    let events = [Event::Placed { order: order.order_id }, Event::Cancelled];
    for line in &order.lines {
        println!("{} x {} (note: {:?})", line.1, line.0, order.note);
    }
    for event in &events {
        match event {
            Event::Placed { order } => println!("placed order {}", order),
            Event::Cancelled => println!("cancelled"),
        }
    }
}
