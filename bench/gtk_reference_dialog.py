"""The start-up reference: a GTK 3 dialog of the wizard's size (630 x 440)
with a heading, a line of text and a button, shown as soon as it is built.
swaymo-startup-probe measures it from start to its first mapped window."""
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title="Swaymo reference")
window.set_default_size(630, 440)
window.set_resizable(False)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=12)
box.pack_start(Gtk.Label(label="Select your language"), False, False, 24)
box.pack_start(Gtk.Label(label="Checking for an internet connection..."), True, True, 0)
box.pack_start(Gtk.Button(label="Next"), False, False, 24)
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
