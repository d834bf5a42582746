# A level of the game at 640 x 960 drawn as a Godot 2D scene: the sky and
# the two hill bands of the backdrop, the level's walls and mound, the
# target, the launcher and a thrown body, the HUD (throws left, Menu, Clear),
# the target's hint and the tutorial's first panel, in the game's fonts.
extends Node2D

const FONTS = "/usr/share/fonts/truetype/dejavu/"
const WALL = Color8(87, 139, 65)

var frames = preload("res://frame_counter.gd").new()
var disc
var body
var tutorial
var hint
var frame = 0

func disc_texture():
	var image = Image.new()
	image.create(64, 64, false, Image.FORMAT_RGBA8)
	image.lock()
	for y in range(64):
		for x in range(64):
			var d = Vector2(x + 0.5 - 32.0, y + 0.5 - 32.0).length()
			image.set_pixel(x, y, Color(1, 1, 1, clamp(31.0 - d + 0.5, 0.0, 1.0)))
	image.unlock()
	var texture = ImageTexture.new()
	texture.create_from_image(image, Texture.FLAG_FILTER)
	return texture

# The backdrop in one full-screen pass, as the game draws it: the sky's
# gradient and two hill bands, each band's colour graded down the screen.
const BACKDROP = """
shader_type canvas_item;
uniform vec4 sky_top : hint_color;
uniform vec4 sky_bottom : hint_color;
uniform vec4 back_top : hint_color;
uniform vec4 back_bottom : hint_color;
uniform vec4 front_top : hint_color;
uniform vec4 front_bottom : hint_color;
void fragment() {
	vec2 p = UV * vec2(640.0, 960.0);
	float g = clamp((p.y - 500.0) / 460.0, 0.0, 1.0);
	vec4 c = mix(sky_top, sky_bottom, clamp(p.y / 700.0, 0.0, 1.0));
	if (p.y > 590.0 - 50.0 * sin(0.3 + p.x / 90.0)) c = mix(back_top, back_bottom, g);
	if (p.y > 680.0 - 40.0 * sin(1.7 + p.x / 60.0)) c = mix(front_top, front_bottom, g);
	COLOR = c;
}
"""

func backdrop():
	var shader = Shader.new()
	shader.code = BACKDROP
	var material = ShaderMaterial.new()
	material.shader = shader
	var colors = {"sky_top": Color8(143, 205, 241), "sky_bottom": Color8(195, 228, 226),
		"back_top": Color8(168, 212, 196), "back_bottom": Color8(173, 215, 194),
		"front_top": Color8(156, 204, 163), "front_bottom": Color8(163, 207, 160)}
	for name in colors:
		material.set_shader_param(name, colors[name])
	var fill = ColorRect.new()
	fill.rect_size = Vector2(640, 960)
	fill.material = material
	add_child(fill)

func rect(r, color, parent = self):
	var fill = ColorRect.new()
	fill.rect_position = r.position
	fill.rect_size = r.size
	fill.color = color
	parent.add_child(fill)
	return fill

func circle(centre, radius, color, parent = self):
	var s = Sprite.new()
	s.texture = disc
	s.position = centre
	s.scale = Vector2.ONE * radius / 32.0
	s.modulate = color
	parent.add_child(s)
	return s

func font(file, size):
	var data = DynamicFontData.new()
	data.font_path = FONTS + file
	var f = DynamicFont.new()
	f.font_data = data
	f.size = size
	return f

func label(r, text, size, color, parent):
	var l = Label.new()
	l.rect_position = r.position
	l.rect_size = r.size
	l.text = text
	l.align = Label.ALIGN_CENTER
	l.valign = Label.VALIGN_CENTER
	l.autowrap = true
	l.add_font_override("font", font("DejaVuSans.ttf", size))
	l.add_color_override("font_color", color)
	parent.add_child(l)
	return l

func level():
	backdrop()
	for r in [Rect2(89, 82, 462, 19), Rect2(89, 854, 462, 19), Rect2(89, 82, 19, 791), Rect2(532, 82, 19, 791)]:
		rect(r, WALL)
	var mound = PoolVector2Array()
	for i in range(25):
		var x = 340.0 + 150.0 * i / 24.0
		mound.append(Vector2(x, 855.0 - 62.0 * pow(sin(PI * i / 24.0), 2)))
	var hill = Polygon2D.new()
	hill.polygon = mound
	hill.color = Color8(92, 148, 71)
	add_child(hill)
	circle(Vector2(244, 572), 24, Color8(255, 217, 76))
	circle(Vector2(244, 572), 13, Color8(255, 115, 76))
	var launcher = Polygon2D.new()
	var hexagon = PoolVector2Array()
	for i in range(6):
		hexagon.append(Vector2(206, 803) + 14.0 * Vector2(cos(PI / 3.0 * i), sin(PI / 3.0 * i)))
	launcher.polygon = hexagon
	launcher.color = Color8(140, 102, 76)
	add_child(launcher)
	body = circle(Vector2(206, 790), 9, Color8(249, 190, 40))

func hud():
	var layer = CanvasLayer.new()
	add_child(layer)
	var stone = circle(Vector2(85, 46), 23, Color8(191, 183, 168), layer)
	stone.scale.y *= 0.68
	for x in [180, 230]:
		circle(Vector2(x, 50), 20, Color8(249, 158, 40), layer)
	var menu = rect(Rect2(530, 10, 100, 60), Color8(255, 214, 92), layer)
	label(Rect2(0, 0, 100, 60), "Menu", 22, Color8(31, 33, 46), menu)
	var clear = rect(Rect2(505, 875, 120, 70), Color8(255, 214, 92), layer)
	label(Rect2(0, 0, 120, 70), "Clear", 26, Color8(31, 33, 46), clear)
	hint = rect(Rect2(252, 498, 129, 45), Color(1, 1, 1), layer)
	label(Rect2(0, 0, 129, 45), "Aim for me!", 15, Color8(77, 78, 87), hint)
	tutorial = rect(Rect2(26, 102, 466, 170), Color(1, 1, 1, 0.6), layer)
	label(Rect2(10, 5, 446, 100), "Press the launcher: a ball appears on it. Pull the ball back and let go to throw it at the target.", 18, Color8(100, 104, 110), tutorial)
	var button = rect(Rect2(152, 112, 160, 42), Color8(214, 214, 170), tutorial)
	label(Rect2(0, 0, 160, 42), "Got it", 18, Color8(120, 120, 100), button)

func _ready():
	add_child(frames)
	disc = disc_texture()
	level()
	hud()

# The tutorial for the first second and a half, then the hint and a body
# thrown at the target every two seconds.
func _process(_delta):
	frame += 1
	tutorial.visible = frame < 90
	hint.visible = frame >= 90
	var t = fmod(frame / 60.0, 2.0)
	body.position = Vector2(206, 790) + Vector2(40.0 * t, -260.0 * t + 110.0 * t * t)
