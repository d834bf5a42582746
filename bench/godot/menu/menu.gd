# The game's title menu at 640 x 960 as Godot controls: the name, the
# orange disc, Play, Levels and Editor, and Settings in the corner, over the
# cleared background, in the game's bold font.
extends Control

const FONTS = "/usr/share/fonts/truetype/dejavu/"

var frames = preload("res://frame_counter.gd").new()

func font(size):
	var data = DynamicFontData.new()
	data.font_path = FONTS + "DejaVuSans-Bold.ttf"
	var f = DynamicFont.new()
	f.font_data = data
	f.size = size
	return f

func style(top, bottom, radius):
	var s = StyleBoxFlat.new()
	s.bg_color = top
	s.border_color = bottom
	s.border_width_bottom = 6
	s.set_corner_radius_all(radius)
	return s

func button(r, text, size, top, bottom):
	var b = Button.new()
	b.rect_position = r.position
	b.rect_size = r.size
	b.text = text
	b.add_font_override("font", font(size))
	b.add_stylebox_override("normal", style(top, bottom, 14))
	b.add_color_override("font_color", Color(1, 1, 1))
	add_child(b)

func _ready():
	add_child(frames)
	var title = Label.new()
	title.rect_position = Vector2(0, 120)
	title.rect_size = Vector2(640, 150)
	title.align = Label.ALIGN_CENTER
	title.text = "Velto"
	title.add_font_override("font", font(110))
	add_child(title)
	var disc = Panel.new()
	disc.rect_position = Vector2(250, 300)
	disc.rect_size = Vector2(144, 144)
	disc.add_stylebox_override("panel", style(Color8(249, 158, 40), Color8(249, 158, 40), 72))
	add_child(disc)
	var blue = Color8(76, 147, 204)
	var edge = Color8(60, 120, 175)
	button(Rect2(174, 605, 296, 96), "Play", 36, Color8(249, 158, 40), Color8(229, 146, 37))
	button(Rect2(176, 735, 296, 76), "Levels", 30, blue, edge)
	button(Rect2(196, 852, 256, 66), "Editor", 28, blue, edge)
	button(Rect2(440, 20, 186, 56), "Settings", 28, blue, edge)
