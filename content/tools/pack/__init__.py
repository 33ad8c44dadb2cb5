"""The generator of the default content pack; make_pack.py is its entry point."""
