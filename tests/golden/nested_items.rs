// Items the tool finds below the top level, in source order: in inline
// modules, function bodies, blocks and impl methods. Macro input is not
// Rust items, so the derive inside `wrap!` and the `macro_rules!` body stay
// unexpanded.
mod outer {
    pub mod inner {
        #[derive(Error, Debug)]
        #[error("in a module")]
        pub struct InModule;
    }
}

fn body() -> Result<(), Box<dyn std::error::Error>> {
    #[derive(Debug, flubbox::Error)]
    #[error("in a body: {0}")]
    struct InBody(u8);
    let _ = {
        #[derive(Error, Debug)]
        enum InBlock {
            #[error("in a block")]
            A,
        }
    };
    wrap! { #[derive(Error)] struct InMacro; }
    Err(InBody(1).into())
}

macro_rules! make {
    () => {
        #[derive(Error)]
        struct FromMacro;
    };
}

impl Holder {
    fn method(&self) {
        #[derive(Error, Debug)]
        #[error("in a method")]
        struct InMethod;
    }
}
