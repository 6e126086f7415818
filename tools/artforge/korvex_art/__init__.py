"""Korvex art forge: descriptions of every image and layout file the editor draws."""
