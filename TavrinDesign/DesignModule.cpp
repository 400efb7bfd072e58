// Placeholder source of the design system's library until its first component lands.
namespace TavrinDesign {}
