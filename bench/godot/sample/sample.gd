# The sample scene drawn as a Godot 2D scene: the lit valley, four clouds,
# the wind area, the target and the ball thrown at frame 30, the caption in
# DejaVu Sans. The nodes are made here so that the sizes follow the window.
extends Node2D

const CAMERA = Vector2(0.0, 3.5)
const HALF_HEIGHT = 5.0
const BOWL = 0.25
const WALL = 0.004
const WALL_TOP_X = 2.6
const GROUND_BOTTOM = -2.0
const FONTS = "/usr/share/fonts/truetype/dejavu/"

var frames = preload("res://frame_counter.gd").new()
var ball
var target
var ball_position = Vector2(-1.7, 4.2)
var ball_velocity = Vector2.ZERO
var frame = 0
var unit = 1.0

func outline(x):
	return BOWL * x * x + WALL * pow(x, 8)

func to_screen(p):
	var size = get_viewport_rect().size
	return Vector2(size.x * 0.5 + (p.x - CAMERA.x) * unit, size.y * 0.5 - (p.y - CAMERA.y) * unit)

# The engine's 64 x 32 shape texture: a disc on the left, a square on the right.
func shape_texture():
	var image = Image.new()
	image.create(64, 32, false, Image.FORMAT_RGBA8)
	image.lock()
	for y in range(32):
		for x in range(64):
			var a = 0.0
			if x < 32:
				var d = Vector2(x + 0.5 - 16.0, y + 0.5 - 16.0).length()
				a = clamp(15.0 - d + 0.5, 0.0, 1.0)
			elif x > 32 and x < 63 and y > 0 and y < 31:
				a = 1.0
			image.set_pixel(x, y, Color(1, 1, 1, a))
	image.unlock()
	var texture = ImageTexture.new()
	texture.create_from_image(image, Texture.FLAG_FILTER)
	return texture

func sprite(texture, disc, centre, world_size, color):
	var s = Sprite.new()
	s.texture = texture
	s.region_enabled = true
	s.region_rect = Rect2(0 if disc else 32, 0, 32, 32)
	s.position = to_screen(centre)
	s.scale = world_size * unit / 32.0
	s.modulate = color
	add_child(s)
	return s

func valley():
	var points = PoolVector2Array()
	var columns = 64
	for i in range(columns + 1):
		var x = -WALL_TOP_X + 2.0 * WALL_TOP_X * i / columns
		points.append(to_screen(Vector2(x, min(outline(x), 10.0))))
	points.append(to_screen(Vector2(3.2, 10.0)))
	points.append(to_screen(Vector2(3.2, GROUND_BOTTOM)))
	points.append(to_screen(Vector2(-3.2, GROUND_BOTTOM)))
	points.append(to_screen(Vector2(-3.2, 10.0)))
	var polygon = Polygon2D.new()
	polygon.polygon = points
	# The engine's lit ground: its albedo times the sun's light on a face
	# turned to the camera.
	polygon.color = Color8(87, 134, 58)
	add_child(polygon)

func font(file, size):
	var data = DynamicFontData.new()
	data.font_path = FONTS + file
	var f = DynamicFont.new()
	f.font_data = data
	f.size = size
	return f

func caption():
	var label = RichTextLabel.new()
	var size = get_viewport_rect().size
	label.rect_position = Vector2(0.03 * size.x, 0.03 * size.y)
	label.rect_size = Vector2(size.x * 0.9, size.y * 0.2)
	label.bbcode_enabled = true
	label.scroll_active = false
	# The caption keeps its pixel size at every screen size, as the engine's.
	var px = 16
	label.add_font_override("normal_font", font("DejaVuSans.ttf", px))
	label.add_font_override("bold_font", font("DejaVuSans-Bold.ttf", px))
	label.add_font_override("italics_font", font("DejaVuSans-Oblique.ttf", px))
	label.add_color_override("default_color", Color8(30, 40, 70))
	label.bbcode_text = "Velto [b]bold[/b] [i]italic[/i] [color=#ff0000]red[/color]\nThrow the ball at the target:\nthe wind over the valley\npushes it down."
	var layer = CanvasLayer.new()
	layer.add_child(label)
	add_child(layer)

func _ready():
	add_child(frames)
	unit = get_viewport_rect().size.y / (2.0 * HALF_HEIGHT)
	var shapes = shape_texture()
	for place in [[-1.6, 7.6, 1.1], [-0.9, 7.8, 0.8], [1.3, 6.9, 1.0], [1.9, 7.1, 0.7]]:
		sprite(shapes, true, Vector2(place[0], place[1]), Vector2(place[2], place[2] * 0.7), Color(1, 1, 1, 0.9))
	valley()
	sprite(shapes, false, Vector2(0.0, 4.6), Vector2(1.2, 1.0), Color(1, 1, 1, 0.3))
	var target_y = outline(1.55 - 0.225) + 0.7
	target = sprite(shapes, false, Vector2(1.55, target_y), Vector2(0.45, 1.4), Color(0.95, 0.75, 0.2))
	ball = sprite(shapes, true, ball_position, Vector2(0.44, 0.44), Color(0.85, 0.2, 0.2))
	caption()

# The throw: no gravity, linear drag, the wind's push inside its box, the
# ball resting where it meets the ground.
func _physics_process(delta):
	frame += 1
	if frame == 30:
		ball_velocity = Vector2(4.2, 3.0)
	var inside_wind = abs(ball_position.x) < 0.6 and abs(ball_position.y - 4.6) < 0.5
	if inside_wind:
		# The wind's force on the ball's mass (its disc at unit density).
		ball_velocity += Vector2(0, -12.0 / (PI * 0.22 * 0.22)) * delta
	ball_velocity *= 1.0 / (1.0 + delta * 0.4)
	ball_position += ball_velocity * delta
	var floor_y = outline(ball_position.x) + 0.22
	if ball_position.y < floor_y:
		ball_position.y = floor_y
		ball_velocity = Vector2(ball_velocity.x * 0.5, 0.0)
	if abs(ball_position.x) > 2.3:
		ball_position.x = sign(ball_position.x) * 2.3
		ball_velocity.x = -ball_velocity.x * 0.5
	# The target takes its hit colour when the ball reaches it.
	if ball_position.x > 1.55 - 0.225 - 0.22:
		target.modulate = Color(0.2, 0.45, 0.95)
	ball.position = to_screen(ball_position)
